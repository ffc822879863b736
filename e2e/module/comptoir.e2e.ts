// The counter in Chromium over the real IndexedDB, on a French (AZERTY) PC
// with a hand scanner out of its box (US layout): a scanned box opens its lot
// or a new lot in the stock, fills a sale (the same box twice: quantity 2, a
// different box: a second line of the ticket), the sale takes its boxes from
// the lots scanned when the option is on, and the receipt of the whole
// ticket, with the change given, is offered once the sale is saved.

import { execFileSync } from 'node:child_process';
import { mkdtempSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { capturerPage } from '../support/captures';
import { DELAI_ECRAN, TRAVAIL } from '../support/delais';
import { scanner } from '../support/scanner';
import { activerStockSuitVentes, monter, pageNeuveParTest, semer } from './support';

const GTIN = '03400935955838';
const LOT = {
  id: 'lot-amox',
  code_produit: '3400935955838',
  designation_med: 'Amoxicilline 1 g (Boîte 12 sachets)',
  classe_therapeutique: 'Antibiotiques',
  numero_lot: 'AB123',
  date_peremption: '31/03/2029',
  emplacement_rayon: 'Rayon B2',
  quantite_stock: 5,
  seuil_alerte: 2,
  prix_unitaire: 4500,
  statut: 'Disponible',
};
const LOT_T2 = { ...LOT, id: 'lot-amox-t2', numero_lot: 'T2', date_peremption: '31/12/2029', quantite_stock: 4 };
const PARA = {
  ...LOT,
  id: 'lot-para',
  code_produit: '3400930000120',
  designation_med: 'Paracétamol 500 mg (Boîte 16)',
  numero_lot: 'P1',
  quantite_stock: 10,
  prix_unitaire: 800,
};
// A French PC, a US scanner: what every scan of these tests types.
const AZERTY = { poste: 'azerty-fr' } as const;


describe('counter in Chromium', () => {
  let page: Page;
  pageNeuveParTest((p) => (page = p));
  const valeur = (cle: string) => page.locator(`#f-${cle}`).inputValue();
  const alerte = () => page.locator('.talmeo-avis-erreur').textContent();

  it('stock: a scan opens the lot, an unknown lot opens "Nouveau lot" filled from the code, bad codes are told in red', async () => {
    await semer(page, { fiches: { stock_medicaments: [LOT] } });
    await monter(page, { moduleId: 'module1' });
    const recherche = page.getByRole('searchbox').first();
    await recherche.click();
    await scanner(page, `(01)${GTIN}(17)290331(10)AB123`, AZERTY);
    await page.getByRole('heading', { name: /Fiche Médicament en stock/ }).waitFor({ timeout: DELAI_ECRAN });
    await expect.poll(() => page.locator('.talmeo-fiche').textContent(), { timeout: DELAI_ECRAN }).toContain('AB123');
    await page.getByRole('button', { name: 'Fermer', exact: true }).first().click();
    // The code typed into the search box by the scanner was taken back out.
    expect(await recherche.inputValue()).toBe('');

    await scanner(page, `01${GTIN}17270200` + '10ZZ9', { ...AZERTY, verrMaj: true });
    await page.locator('.talmeo-formulaire').waitFor({ timeout: DELAI_ECRAN });
    expect(await valeur('code_produit')).toBe('3400935955838');
    expect(await valeur('numero_lot')).toBe('ZZ9');
    expect(await valeur('date_peremption')).toBe('28/02/2027');
    await capturerPage(page, 'comptoir', 'stock-nouveau-lot');

    await scanner(page, `01${GTIN}17200100` + '10OLD', AZERTY);
    await expect.poll(alerte, { timeout: DELAI_ECRAN }).toBe('Lot périmé : ne pas délivrer');
    await scanner(page, `01${GTIN.slice(0, 13)}9` + '10X', AZERTY);
    await expect.poll(alerte, { timeout: DELAI_ECRAN }).toBe('Code-barres illisible');
  });

  it('sale: a scan fills product and price, the same box again gives 2, another box a second line; the lots scanned follow and the receipt of the ticket is offered', async () => {
    await semer(page, { fiches: { stock_medicaments: [LOT, LOT_T2, PARA] } });
    await activerStockSuitVentes(page);
    await monter(page, { moduleId: 'module2' });
    // A box of lot T2 (not the first to expire), GS typed as Ctrl+], CR+LF after the code.
    await scanner(page, `01${GTIN}10T2\u001d17291231`, { ...AZERTY, fin: ['Enter', 'Enter'] });
    await page.locator('.talmeo-formulaire').waitFor({ timeout: DELAI_ECRAN });
    await expect.poll(() => valeur('code_produit'), { timeout: DELAI_ECRAN }).toBe('3400935955838');
    await expect.poll(() => valeur('numero_lot'), { timeout: DELAI_ECRAN }).toBe('T2');
    expect(await valeur('quantite')).toBe('1');
    expect((await valeur('prix_unitaire')).replace(/\s/g, '')).toBe('4500');
    await page.locator('#f-nom_client').click();
    await scanner(page, `01${GTIN}10T2\u001d17291231`, { ...AZERTY, fin: ['Tab'] });
    await expect.poll(() => valeur('quantite'), { timeout: DELAI_ECRAN }).toBe('2');
    expect(await valeur('nom_client')).toBe('');
    // Another medicine: the first line waits in the basket, the form takes the new box.
    await scanner(page, '3400930000120', AZERTY);
    await expect.poll(() => valeur('code_produit'), { timeout: DELAI_ECRAN }).toBe('3400930000120');
    const panier = page.getByRole('region', { name: 'Panier de la vente' });
    await expect.poll(() => panier.textContent(), { timeout: DELAI_ECRAN }).toContain('Amoxicilline 1 g (Boîte 12 sachets)');
    await expect.poll(() => panier.textContent(), { timeout: DELAI_ECRAN }).toContain('Total du ticket');
    await capturerPage(page, 'comptoir', 'vente-scannee', { fullPage: true });

    // Typing at a person's speed, even fast, is typing: it stays in the field.
    await page.locator('#f-nom_client').pressSequentially('Mme Ngoma', { delay: 70 });
    expect(await valeur('nom_client')).toBe('Mme Ngoma');
    await page.locator('#f-prescripteur').fill('Dr Mabiala');
    await page.locator('#f-montant_verse').fill('9800');
    await page.locator('#f-montant_recu').fill('10000');
    await expect.poll(() => panier.getByRole('status', { name: 'Rendu' }).textContent(), { timeout: DELAI_ECRAN }).toMatch(/Rendu\s*200\sFCFA/);
    await capturerPage(page, 'comptoir', 'vente-rendu', { fullPage: true });
    await page.getByRole('button', { name: /^Enregistrer/ }).first().click();
    await page.getByRole('status', { name: 'Ticket de la vente' }).getByRole('button', { name: 'Imprimer le ticket' }).waitFor(TRAVAIL);
    // One message says the sale is saved.
    expect(await page.getByText('Enregistrement créé avec succès.').count()).toBe(0);
    const stock = await page.evaluate(`(async () => {
      const moteur = await import('/engine/index.ts');
      const store = await moteur.ouvrirRecordStore();
      const lots = await store.lireTable('stock_medicaments');
      const ventes = await store.lireTable('ventes_comptoir');
      store.fermer();
      return {
        lots: Object.fromEntries(lots.map((l) => [l.id, l.quantite_stock])),
        ventes: ventes.map((v) => [v.numero_vente, v.code_produit, v.numero_lot, v.quantite, v.montant_verse, v.mode_paiement]).sort(),
      };
    })()`);
    const { lots, ventes } = stock as { lots: Record<string, number>; ventes: unknown[][] };
    expect(lots).toEqual({ 'lot-amox': 5, 'lot-amox-t2': 2, 'lot-para': 9 });
    expect(ventes).toHaveLength(2);
    expect(ventes[0][0]).toBe(ventes[1][0]);
    expect(ventes.map((v) => v.slice(1))).toEqual([
      ['3400930000120', '', 1, 800, 'Espèces'],
      ['3400935955838', 'T2', 2, 9000, 'Espèces'],
    ]);

    // The receipt as a PDF download: 80 mm wide, both lines, the total and the change.
    const [telechargement] = await Promise.all([
      page.waitForEvent('download', TRAVAIL),
      page.getByRole('status', { name: 'Ticket de la vente' }).getByRole('button', { name: 'Ticket PDF' }).click(),
    ]);
    const chemin = join(mkdtempSync(join(tmpdir(), 'talmeo-ticket-')), telechargement.suggestedFilename());
    await telechargement.saveAs(chemin);
    const info = execFileSync('pdfinfo', [chemin], { encoding: 'utf8' });
    expect(Number(/Page size:\s+([\d.]+) x/.exec(info)?.[1])).toBeCloseTo((80 * 72) / 25.4, 0);
    const texte = execFileSync('pdftotext', ['-layout', chemin, '-'], { encoding: 'utf8' }).replace(/\s+/g, ' ');
    for (const attendu of ['Amoxicilline 1 g (Boîte 12 sachets)', 'Lot T2', 'Paracétamol 500 mg (Boîte 16)', 'Total TTC 9 800 FCFA', 'Montant reçu 10 000 FCFA', 'Rendu 200 FCFA', 'Mode de paiement Espèces']) {
      expect(texte).toContain(attendu);
    }
    expect(texte).not.toContain('DUPLICATA');
  });
});
