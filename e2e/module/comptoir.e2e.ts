// The counter in Chromium over the real IndexedDB: a scanned box opens its
// lot or a new lot in the stock, fills a sale (the same box twice: quantity
// 2), the sale takes its boxes from the stock when the option is on, and the
// receipt is offered once the sale is saved.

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
    await scanner(page, `(01)${GTIN}(17)290331(10)AB123`);
    await page.getByRole('heading', { name: /Fiche Médicament en stock/ }).waitFor({ timeout: DELAI_ECRAN });
    await expect.poll(() => page.locator('.talmeo-fiche').textContent(), { timeout: DELAI_ECRAN }).toContain('AB123');
    await page.getByRole('button', { name: 'Fermer', exact: true }).first().click();
    // The code typed into the search box by the scanner was taken back out.
    expect(await recherche.inputValue()).toBe('');

    await scanner(page, `01${GTIN}17270200` + '10ZZ9');
    await page.locator('.talmeo-formulaire').waitFor({ timeout: DELAI_ECRAN });
    expect(await valeur('code_produit')).toBe('3400935955838');
    expect(await valeur('numero_lot')).toBe('ZZ9');
    expect(await valeur('date_peremption')).toBe('28/02/2027');
    await capturerPage(page, 'comptoir', 'stock-nouveau-lot');

    await scanner(page, `01${GTIN}17200100` + '10OLD');
    await expect.poll(alerte, { timeout: DELAI_ECRAN }).toBe('Lot périmé : ne pas délivrer');
    await scanner(page, `01${GTIN.slice(0, 13)}9` + '10X');
    await expect.poll(alerte, { timeout: DELAI_ECRAN }).toBe('Code-barres illisible');
  });

  it('sale: a scan fills product and price, the same box again gives 2, the stock follows and the receipt is offered', async () => {
    await semer(page, { fiches: { stock_medicaments: [LOT] } });
    await activerStockSuitVentes(page);
    await monter(page, { moduleId: 'module2' });
    await scanner(page, '3400935955838');
    await page.locator('.talmeo-formulaire').waitFor({ timeout: DELAI_ECRAN });
    await expect.poll(() => valeur('code_produit'), { timeout: DELAI_ECRAN }).toBe('3400935955838');
    await expect.poll(() => valeur('quantite'), { timeout: DELAI_ECRAN }).toBe('1');
    expect((await valeur('prix_unitaire')).replace(/\s/g, '')).toBe('4500');
    await page.locator('#f-nom_client').click();
    await scanner(page, `(01)${GTIN}(10)AB123`);
    await expect.poll(() => valeur('quantite'), { timeout: DELAI_ECRAN }).toBe('2');
    expect(await valeur('nom_client')).toBe('');
    await capturerPage(page, 'comptoir', 'vente-scannee', { fullPage: true });

    // Typing at a person's speed, even fast, is typing: it stays in the field.
    await page.locator('#f-nom_client').pressSequentially('Mme Ngoma', { delay: 70 });
    expect(await valeur('nom_client')).toBe('Mme Ngoma');
    expect(await valeur('quantite')).toBe('2');
    await page.locator('#f-prescripteur').fill('Dr Mabiala');
    await page.locator('#f-montant_verse').fill('9000');
    await page.getByRole('button', { name: /^Enregistrer/ }).first().click();
    await page.getByRole('status', { name: 'Ticket de la vente' }).getByRole('button', { name: 'Imprimer le ticket' }).waitFor(TRAVAIL);
    const stock = await page.evaluate(`(async () => {
      const moteur = await import('/engine/index.ts');
      const store = await moteur.ouvrirRecordStore();
      const lot = await store.lireFiche('stock_medicaments', 'lot-amox');
      const mouvements = await store.lireMouvementsStock({ lot: 'lot-amox' });
      store.fermer();
      return { quantite: lot.quantite_stock, mouvements: mouvements.map((m) => m.quantite) };
    })()`);
    expect(stock).toEqual({ quantite: 3, mouvements: [-2] });

    // The receipt as a PDF download: 80 mm wide, with the medicine's name and the total.
    const [telechargement] = await Promise.all([
      page.waitForEvent('download', TRAVAIL),
      page.getByRole('status', { name: 'Ticket de la vente' }).getByRole('button', { name: 'Ticket PDF' }).click(),
    ]);
    const chemin = join(mkdtempSync(join(tmpdir(), 'talmeo-ticket-')), telechargement.suggestedFilename());
    await telechargement.saveAs(chemin);
    const info = execFileSync('pdfinfo', [chemin], { encoding: 'utf8' });
    expect(Number(/Page size:\s+([\d.]+) x/.exec(info)?.[1])).toBeCloseTo((80 * 72) / 25.4, 0);
    const texte = execFileSync('pdftotext', ['-layout', chemin, '-'], { encoding: 'utf8' }).replace(/\s+/g, ' ');
    expect(texte).toContain('Amoxicilline 1 g (Boîte 12 sachets)');
    expect(texte).toContain('Total TTC 9 000 FCFA');
  });
});
