// The record form in Chromium over the real IndexedDB: defaults, the date
// field and its picker, reference copy and computed fields, validation,
// drafts, layout, quick creation, leave confirmation and back requests.

import { describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { monter, pageNeuveParTest, retour, semer } from './support';
import { DELAI_ECRAN } from '../support/delais';

const aujourdhui = () => {
  const d = new Date();
  return `${String(d.getDate()).padStart(2, '0')}/${String(d.getMonth() + 1).padStart(2, '0')}/${d.getFullYear()}`;
};

describe('record form in Chromium', () => {
  let page: Page;
  pageNeuveParTest((p) => (page = p));

  async function nouveau(moduleId: string, objet: string) {
    await monter(page, { moduleId });
    await page.getByRole('button', { name: `Ajouter ${objet}` }).click();
    await page.locator('.talmeo-formulaire').waitFor();
  }
  const valeur = (cle: string) => page.locator(`#f-${cle}`).inputValue();
  const erreurDe = (cle: string) => page.locator(`.talmeo-field:has(#f-${cle}) .talmeo-error`);

  it('opens new stock and sale forms with their automatic and default values', async () => {
    await nouveau('module1', 'Médicament en stock');
    expect(await valeur('code_produit')).toMatch(/^PRD-\d{4}-\d{4}$/);
    expect(await valeur('date_peremption')).toBe(aujourdhui());
    expect(await valeur('classe_therapeutique')).toBe('Antipaludéens');
    expect(await valeur('statut')).toBe('Disponible');
    expect(await valeur('quantite_stock')).toBe('');
    await expect.poll(() => page.getByRole('heading', { name: 'Enregistrer — Médicament en stock' }).count(), { timeout: DELAI_ECRAN }).toBe(1);

    await nouveau('module2', 'Vente / Ordonnance');
    expect(await valeur('numero_vente')).toMatch(/^VTE-\d{4}-\d{4}$/);
    expect(await valeur('date_vente')).toBe(aujourdhui());
    expect(await valeur('type_delivrance')).toBe('Vente comptoir directe');
  });

  it('masks a date typed digit by digit, checks it live and on leaving the box', async () => {
    await nouveau('module1', 'Médicament en stock');
    const date = page.locator('#f-date_peremption');
    await date.fill('');
    await date.pressSequentially('20112026');
    expect(await date.inputValue()).toBe('20/11/2026');
    await expect.poll(() => erreurDe('date_peremption').count(), { timeout: DELAI_ECRAN }).toBe(0);

    await date.fill('');
    await date.pressSequentially('32');
    await expect.poll(() => erreurDe('date_peremption').textContent(), { timeout: DELAI_ECRAN }).toBe('Le jour doit être compris entre 01 et 31.');

    await date.fill('');
    await date.pressSequentially('31022026');
    expect(await date.inputValue()).toBe('31/02/2026');
    await page.locator('#f-numero_lot').click();
    await expect.poll(() => erreurDe('date_peremption').textContent(), { timeout: DELAI_ECRAN }).toBe("La date 31/02/2026 n'existe pas dans le calendrier.");
    await expect.poll(() => date.getAttribute('aria-invalid'), { timeout: DELAI_ECRAN }).toBe('true');

    await date.fill('');
    await page.locator('#f-numero_lot').click();
    await expect.poll(() => erreurDe('date_peremption').textContent(), { timeout: DELAI_ECRAN }).toBe('La date est obligatoire (format JJ/MM/AAAA).');
  });

  it('picks a date in the calendar within 1920–2050, and a back request closes the picker first', async () => {
    await nouveau('module1', 'Médicament en stock');
    await page.locator('#f-date_peremption').fill('15/05/2045');
    await page.getByRole('button', { name: 'Ouvrir le calendrier pour Date péremption' }).click();
    const calendrier = page.getByRole('dialog', { name: 'Calendrier Date péremption' });
    await expect.poll(() => calendrier.getByRole('combobox', { name: 'Année' }).inputValue(), { timeout: DELAI_ECRAN }).toBe('2045');
    await expect.poll(() => calendrier.getByRole('combobox', { name: 'Année' }).locator('option').last().textContent(), { timeout: DELAI_ECRAN }).toBe('2050');
    await calendrier.getByRole('button', { name: '+10a' }).click();
    await expect.poll(() => calendrier.getByRole('combobox', { name: 'Année' }).inputValue(), { timeout: DELAI_ECRAN }).toBe('2050');
    await calendrier.getByRole('button', { name: '+10a' }).click();
    await expect.poll(() => calendrier.getByRole('combobox', { name: 'Année' }).inputValue(), { timeout: DELAI_ECRAN }).toBe('2050');
    await calendrier.getByRole('combobox', { name: 'Mois' }).selectOption('1');
    await calendrier.getByRole('button', { name: '28', exact: true }).click();
    expect(await valeur('date_peremption')).toBe('28/02/2050');
    await expect.poll(() => calendrier.count(), { timeout: DELAI_ECRAN }).toBe(0);

    await page.getByRole('button', { name: 'Ouvrir le calendrier pour Date péremption' }).click();
    await calendrier.waitFor();
    expect(await retour(page)).toBe(true);
    await expect.poll(() => calendrier.count(), { timeout: DELAI_ECRAN }).toBe(0);
    await expect.poll(() => page.locator('.talmeo-formulaire').count(), { timeout: DELAI_ECRAN }).toBe(1);

    await page.getByRole('button', { name: 'Ouvrir le calendrier pour Date péremption' }).click();
    await calendrier.getByRole('button', { name: "Aujourd'hui" }).click();
    expect(await valeur('date_peremption')).toBe(aujourdhui());
  });

  it('fills the unit price from the chosen medicine and recomputes the totals; refuses a negative quantity', async () => {
    await semer(page, { exemples: true });
    await nouveau('module2', 'Vente / Ordonnance');
    await page.locator('#f-quantite').fill('3');
    await page.locator('#f-code_produit').fill('MED-XOV-002');
    await expect.poll(() => valeur('prix_unitaire'), { timeout: DELAI_ECRAN }).toBe('4 500');
    expect(await valeur('montant_total')).toBe('13 500 FCFA');
    expect(await valeur('reste_a_payer')).toBe('13 500 FCFA');
    await page.locator('#f-montant_verse').fill('5 000');
    await expect.poll(() => valeur('reste_a_payer'), { timeout: DELAI_ECRAN }).toBe('8 500 FCFA');

    await page.locator('#f-quantite').fill('-2');
    await page.getByRole('button', { name: 'Enregistrer', exact: true }).click();
    await expect.poll(() => erreurDe('quantite').textContent(), { timeout: DELAI_ECRAN }).toBe('Le champ « Quantité » ne peut pas être négatif.');
    await expect.poll(() => erreurDe('nom_client').textContent(), { timeout: DELAI_ECRAN }).toBe('Le champ « Patient / Client » est obligatoire.');
    await expect.poll(() => page.locator('.talmeo-formulaire').count(), { timeout: DELAI_ECRAN }).toBe(1);
  });

  it('saves a new record through the record engine and forgets its draft', async () => {
    await nouveau('module1', 'Médicament en stock');
    await page.locator('#f-designation_med').fill('Ibuprofène 400 mg');
    await page.locator('#f-numero_lot').fill('LOT-IBU-1');
    await page.locator('#f-emplacement_rayon').fill('Rayon C');
    await page.locator('#f-quantite_stock').fill('12');
    await page.locator('#f-seuil_alerte').fill('4');
    await page.locator('#f-prix_unitaire').fill('1500');
    await expect.poll(() => valeur('valeur_stock'), { timeout: DELAI_ECRAN }).toBe('18 000 FCFA');
    expect(await page.evaluate("localStorage.getItem('talmeo-draft-module1-op')")).toContain('Ibuprofène');
    await page.getByRole('button', { name: 'Enregistrer', exact: true }).click();
    await page.getByText('Enregistrement créé avec succès.').waitFor();
    await expect.poll(() => page.locator('.talmeo-compte').textContent(), { timeout: DELAI_ECRAN }).toBe('1 élément');
    expect(await page.evaluate("localStorage.getItem('talmeo-draft-module1-op')")).toBeNull();
    const rapports = (await page.evaluate('window.essai.rapports')) as string[];
    expect(rapports).toContain('donnees');
    expect(rapports).toContain('saisie:true');
    expect(rapports[rapports.length - 1]).toMatch(/vue:liste|saisie:false/);

    await page.getByRole('button', { name: 'Modifier', exact: true }).click();
    await page.locator('#f-quantite_stock').fill('10');
    await page.getByRole('button', { name: 'Mettre à jour' }).click();
    await page.getByText('Modifications enregistrées.').waitFor();
    await expect.poll(() => page.locator('.talmeo-table tbody td').nth(5).textContent(), { timeout: DELAI_ECRAN }).toBe('10');
  });

  it('restores a half-filled new sale from its draft, and the leave confirmation keeps the input', async () => {
    await nouveau('module2', 'Vente / Ordonnance');
    await page.locator('#f-nom_client').fill('Awa Koné');
    await page.getByRole('button', { name: 'Annuler' }).last().click();
    const dialogue = page.getByRole('dialog', { name: 'Modifications non enregistrées' });
    await dialogue.getByRole('button', { name: 'Continuer la saisie' }).click();
    await expect.poll(() => dialogue.count(), { timeout: DELAI_ECRAN }).toBe(0);
    expect(await valeur('nom_client')).toBe('Awa Koné');

    expect(await retour(page)).toBe(true);
    await dialogue.waitFor();
    expect(await retour(page)).toBe(true);
    await expect.poll(() => dialogue.count(), { timeout: DELAI_ECRAN }).toBe(0);
    expect(await valeur('nom_client')).toBe('Awa Koné');

    await page.getByRole('button', { name: 'Retour', exact: true }).click();
    await dialogue.getByRole('button', { name: 'Abandonner' }).click();
    await page.getByRole('button', { name: 'Ajouter Vente / Ordonnance' }).click();
    expect(await valeur('nom_client')).toBe('Awa Koné');
    expect(await valeur('numero_vente')).toMatch(/^VTE-/);
  });

  it('lays the stock form out in rows with the expected shares, and pairs fields on a phone', async () => {
    await nouveau('module1', 'Médicament en stock');
    const disposition = () =>
      page.$$eval('.talmeo-form-grille .talmeo-field', (els) =>
        els.map((e) => [e.getAttribute('data-ligne-form'), e.getAttribute('data-ratio-pct'), e.getAttribute('data-mob-col')]),
      );
    const lignesParts: number[][] = [];
    for (const [ligne, ratio] of await disposition()) (lignesParts[Number(ligne)] ??= []).push(Number(ratio));
    expect(lignesParts).toEqual([[22, 45, 33], [25, 25, 38, 12], [14, 29, 29, 28], [100]]);
    await expect.poll(() => page.locator('.talmeo-form-grille').getAttribute('data-agencement-adaptatif'), { timeout: DELAI_ECRAN }).toBe('1');

    await page.setViewportSize({ width: 360, height: 740 });
    expect((await disposition()).map((d) => d[2])).toEqual([
      'full', 'full', 'full', 'full', 'full', 'half', 'half', 'full', 'full', 'half', 'half', 'full',
    ]);
    // The adaptive layout settles a frame or two after the resize: wait for the paired fields
    // to share their rows rather than reading their positions once.
    const haut = async (cle: string) => (await page.locator(`#f-${cle}`).boundingBox())?.y;
    const paires = async () => [
      (await haut('emplacement_rayon')) === (await haut('quantite_stock')),
      (await haut('valeur_stock')) === (await haut('statut')),
      (await haut('numero_lot')) === (await haut('date_peremption')),
    ];
    await expect.poll(paires, { timeout: DELAI_ECRAN }).toEqual([true, true, false]);
    await page.setViewportSize({ width: 1280, height: 800 });
  });

  it('creates a stock item from a sale and selects it, with the same checks as the full form', async () => {
    await nouveau('module2', 'Vente / Ordonnance');
    await page.getByRole('button', { name: 'Créer rapidement : Médicament en stock' }).click();
    const dialogue = page.getByRole('dialog', { name: 'Création rapide : Médicament en stock' });
    await dialogue.getByRole('heading', { name: 'Création rapide — Médicament en stock' }).waitFor();
    const code = await dialogue.locator('#qc-code_produit').inputValue();
    expect(code).toMatch(/^PRD-/);
    await dialogue.getByRole('button', { name: 'Créer et sélectionner' }).click();
    await expect.poll(() => dialogue.locator('.talmeo-error').textContent(), { timeout: DELAI_ECRAN }).toBe('Le champ « Médicament & Dosage » est obligatoire.');
    await dialogue.locator('#qc-designation_med').fill('Zinc 20 mg');
    await dialogue.locator('#qc-numero_lot').fill('LOT-Z');
    await dialogue.locator('#qc-emplacement_rayon').fill('Rayon Z');
    await dialogue.getByRole('button', { name: 'Créer et sélectionner' }).click();
    await expect.poll(() => dialogue.locator('.talmeo-error').textContent(), { timeout: DELAI_ECRAN }).toBe('Le champ « Quantité boîtes » est obligatoire.');
    await dialogue.locator('#qc-quantite_stock').fill('20');
    await dialogue.locator('#qc-seuil_alerte').fill('5');
    await dialogue.locator('#qc-prix_unitaire').fill('750');
    await dialogue.getByRole('button', { name: 'Créer et sélectionner' }).click();
    await page.getByText(`Médicament en stock « ${code} » créé et sélectionné.`).waitFor();
    await expect.poll(() => dialogue.count(), { timeout: DELAI_ECRAN }).toBe(0);
    expect(await valeur('code_produit')).toBe(code);
    expect(await valeur('prix_unitaire')).toBe('750');

    const stock = (await page.evaluate(`(async () => {
      const m = await import('/engine/index.ts');
      const s = await m.ouvrirRecordStore();
      const t = await s.lireTable('stock_medicaments');
      s.fermer();
      return t;
    })()`)) as Record<string, unknown>[];
    expect(stock).toHaveLength(1);
    expect(stock[0]).toMatchObject({ code_produit: code, valeur_stock: 15000, statut: 'Disponible', est_exemple: false, est_formation: false });
  });

  it('keeps training records and drafts apart from real ones', async () => {
    await nouveau('module1', 'Médicament en stock');
    await page.getByRole('button', { name: "S'entraîner sur ce formulaire" }).click();
    expect(await page.evaluate('window.essai.rapports')).toContain('entrainement:module1');

    await monter(page, { moduleId: 'module1', formation: true });
    await page.getByRole('button', { name: 'Ajouter Médicament en stock' }).click();
    await expect.poll(() => page.getByRole('button', { name: "S'entraîner sur ce formulaire" }).count(), { timeout: DELAI_ECRAN }).toBe(0);
    await page.locator('#f-designation_med').fill('Exercice');
    expect(await page.evaluate("localStorage.getItem('talmeo-draft-module1-form')")).toContain('Exercice');
    expect(await page.evaluate("localStorage.getItem('talmeo-draft-module1-op')")).toBeNull();
    for (const [cle, v] of [['numero_lot', 'L1'], ['emplacement_rayon', 'R1'], ['quantite_stock', '1'], ['seuil_alerte', '1'], ['prix_unitaire', '100']]) {
      await page.locator(`#f-${cle}`).fill(v);
    }
    await page.getByRole('button', { name: 'Enregistrer', exact: true }).click();
    await page.getByText('Enregistrement créé avec succès.').waitFor();
    await expect.poll(() => page.locator('.talmeo-compte').textContent(), { timeout: DELAI_ECRAN }).toBe('1 élément');

    await monter(page, { moduleId: 'module1' });
    await page.getByText('Aucun élément enregistré dans Stock médicaments, lots et péremptions.').waitFor();
  });
});
