// The module list in Chromium over the real IndexedDB: search, filter, sort,
// count and indicators, phone columns and totals, group delete, view memory
// and back requests.

import { describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { DELAI_ECRAN } from '../support/delais';
import { lignes, monter, pageNeuveParTest, retour, semer } from './support';

describe('module list in Chromium', () => {
  let page: Page;
  pageNeuveParTest((p) => (page = p));

  const premieres = async () => (await lignes(page)).map((l) => l[1]);
  const recherche = (nom: string) => page.getByRole('searchbox', { name: `Rechercher dans ${nom}` });

  it('finds accented text without accents and a record by an id fragment', async () => {
    await semer(page, { exemples: true });
    await monter(page, { moduleId: 'module1' });
    const champ = recherche('Stock médicaments, lots et péremptions');
    await champ.fill('peremption');
    await expect.poll(premieres, { timeout: DELAI_ECRAN }).toEqual(['EXEMPLEMED-XOV-003']);
    await champ.fill('PEREMPTION PROCHE');
    await expect.poll(premieres, { timeout: DELAI_ECRAN }).toEqual(['EXEMPLEMED-XOV-003']);
    await champ.fill('ex-module1-2');
    await expect.poll(premieres, { timeout: DELAI_ECRAN }).toEqual(['EXEMPLEMED-XOV-002']);
    await expect.poll(() => page.locator('.talmeo-compte').textContent(), { timeout: DELAI_ECRAN }).toBe('1 élément (exemples)');
  });

  it('shows the no-result state for a filter and a search, and "Effacer les filtres" brings the list back', async () => {
    await semer(page, { exemples: true });
    await monter(page, { moduleId: 'module2' });
    await page.getByRole('combobox', { name: 'Filtrer par statut' }).selectOption('Annulé');
    await recherche('Ventes comptoir, ordonnances et conseils').fill('introuvable');
    await page.getByText('Aucun résultat ne correspond à votre recherche ou à vos filtres.').waitFor();
    await expect.poll(() => page.locator('.talmeo-compte').textContent(), { timeout: DELAI_ECRAN }).toBe('0 élément');
    await page.getByRole('button', { name: 'Effacer les filtres' }).click();
    await expect.poll(async () => (await lignes(page)).length, { timeout: DELAI_ECRAN }).toBe(3);
    await expect.poll(() => recherche('Ventes comptoir, ordonnances et conseils').inputValue(), { timeout: DELAI_ECRAN }).toBe('');
    await expect.poll(() => page.getByRole('combobox', { name: 'Filtrer par statut' }).inputValue(), { timeout: DELAI_ECRAN }).toBe('TOUS');
  });

  it('sorts expiry dates chronologically across years and amounts numerically', async () => {
    await semer(page, { exemples: true });
    await monter(page, { moduleId: 'module1' });
    await expect.poll(async () => (await lignes(page)).map((l) => l[4]), { timeout: DELAI_ECRAN }).toEqual(['28/02/2027', '15/05/2027', '30/09/2028']);
    await expect.poll(() => page.getByRole('columnheader', { name: 'Date péremption [A-Z]' }).count(), { timeout: DELAI_ECRAN }).toBe(1);
    await page.getByRole('columnheader', { name: 'Quantité boîtes' }).click();
    await expect.poll(async () => (await lignes(page)).map((l) => l[5]), { timeout: DELAI_ECRAN }).toEqual(['9', '42', '64']);
    await page.getByRole('columnheader', { name: 'Quantité boîtes [A-Z]' }).click();
    await expect.poll(async () => (await lignes(page)).map((l) => l[5]), { timeout: DELAI_ECRAN }).toEqual(['64', '42', '9']);
    await page.getByRole('columnheader', { name: 'Prix vente TTC' }).click();
    await expect.poll(async () => (await lignes(page)).map((l) => l[6]), { timeout: DELAI_ECRAN }).toEqual(['1 200 FCFA', '2 800 FCFA', '4 500 FCFA']);
  });

  it('counts examples as such, and leaves them out of the indicators once a real record is listed', async () => {
    await monter(page, { moduleId: 'module1' });
    await page.getByText('Aucun élément enregistré dans Stock médicaments, lots et péremptions.').waitFor();
    await expect.poll(() => page.locator('.talmeo-compte').textContent(), { timeout: DELAI_ECRAN }).toBe('0 élément');
    await page.getByRole('button', { name: 'Créer le premier élément' }).waitFor();

    await semer(page, { exemples: true });
    await monter(page, { moduleId: 'module1' });
    await expect.poll(() => page.locator('.talmeo-compte').textContent(), { timeout: DELAI_ECRAN }).toBe('3 éléments (exemples)');
    const cartes = () => page.locator('.talmeo-carte-valeur').allTextContents();
    await expect.poll(cartes, { timeout: DELAI_ECRAN }).toEqual(['270 100 FCFA', '1', '1', '3']);

    await semer(page, {
      fiches: {
        stock_medicaments: [
          { code_produit: 'REEL-1', quantite_stock: 5, seuil_alerte: 5, prix_unitaire: 1000, valeur_stock: 5000, statut: 'Disponible' },
        ],
      },
    });
    await monter(page, { moduleId: 'module1' });
    await expect.poll(() => page.locator('.talmeo-compte').textContent(), { timeout: DELAI_ECRAN }).toBe('4 éléments');
    await expect.poll(cartes, { timeout: DELAI_ECRAN }).toEqual(['5 000 FCFA', '1', '1', '1']);
    await recherche('Stock médicaments, lots et péremptions').fill('REEL-1');
    await expect.poll(() => page.locator('.talmeo-compte').textContent(), { timeout: DELAI_ECRAN }).toBe('1 élément');
  });

  it('lists a table larger than its first page whole, newest change first, and searches all of it', async () => {
    // 260 sales (more than the newest ones shown at once), then the oldest edited:
    // created first, changed last, it heads the whole list though absent from the first page.
    await page.evaluate(`(async () => {
      const moteur = await import('/engine/index.ts');
      const store = await moteur.ouvrirRecordStore();
      const ventes = Array.from({ length: 260 }, (_, i) => ({ numero_vente: 'VTE-' + String(i).padStart(3, '0'), nom_client: 'Client ' + i, quantite: 1, prix_unitaire: 100 }));
      const [plusAncienne] = await store.creerFiches('ventes_comptoir', ventes.slice(0, 1), 'essai');
      await store.creerFiches('ventes_comptoir', ventes.slice(1), 'essai');
      await new Promise((ok) => setTimeout(ok, 5));
      await store.enregistrerFiche('ventes_comptoir', { id: plusAncienne.id, nom_client: 'Cliente modifiée' }, 'essai');
      store.fermer();
    })()`);
    await monter(page, { moduleId: 'module2' });
    await expect.poll(() => page.locator('.talmeo-compte').textContent(), { timeout: DELAI_ECRAN }).toBe('260 éléments');
    expect((await lignes(page))[0].slice(1, 2)).toEqual(['VTE-000']);
    await expect.poll(() => page.locator('.talmeo-carte-valeur').first().textContent(), { timeout: DELAI_ECRAN }).not.toBe('…');
    await recherche('Ventes comptoir, ordonnances et conseils').fill('client 7');
    // Client 7, 70 to 79: the oldest sales, none among the newest read first.
    await expect.poll(() => page.locator('.talmeo-compte').textContent(), { timeout: DELAI_ECRAN }).toBe('11 éléments');
  });

  it('shows the stock phone columns with a totals row of the sale prices', async () => {
    await page.setViewportSize({ width: 360, height: 740 });
    await semer(page, { exemples: true });
    await monter(page, { moduleId: 'module1' });
    // The table is drawn once the first rows are read: wait for it rather than read once.
    await expect.poll(() => page.locator('.talmeo-table thead th').allTextContents(), { timeout: DELAI_ECRAN }).toEqual(['', 'Code', 'Médicament', 'Prix', '⋮']);
    await expect.poll(() => page.locator('.talmeo-ligne-total td').allTextContents(), { timeout: DELAI_ECRAN }).toEqual(['', 'Total (3)', '', '8 500 FCFA', '']);
    await page.getByRole('button', { name: 'Actions pour MED-XOV-002' }).click();
    await page.getByRole('dialog', { name: 'Actions — MED-XOV-002' }).waitFor();
    await page.getByRole('button', { name: 'Ouvrir la fiche détaillée' }).click();
    await page.getByRole('heading', { name: 'Fiche Médicament en stock — MED-XOV-002' }).waitFor();
    await page.setViewportSize({ width: 1280, height: 800 });
  });

  it('deletes three ticked records after one confirmation', async () => {
    await semer(page, { exemples: true, fiches: { stock_medicaments: [{ code_produit: 'GARDE' }] } });
    await monter(page, { moduleId: 'module1' });
    for (const code of ['MED-XOV-001', 'MED-XOV-002', 'MED-XOV-003']) await page.getByRole('checkbox', { name: `Sélectionner ${code}` }).check();
    // A ticked record hidden by the search is not part of the deletion.
    await recherche('Stock médicaments, lots et péremptions').fill('LOT-AMX');
    await page.getByRole('button', { name: 'Supprimer (1)' }).waitFor();
    await recherche('Stock médicaments, lots et péremptions').fill('');
    await page.getByRole('button', { name: 'Supprimer (3)' }).click();
    const dialogue = page.getByRole('dialog', { name: 'Confirmer la suppression' });
    await expect.poll(() => dialogue.textContent(), { timeout: DELAI_ECRAN }).toContain(
      "Voulez-vous supprimer définitivement 3 élément(s) sélectionné(s) ? Cette opération est enregistrée dans le journal d'audit SHA-256.",
    );
    await dialogue.getByRole('button', { name: 'Confirmer la suppression' }).click();
    await page.getByText('3 élément(s) supprimé(s) définitivement.').waitFor();
    await expect.poll(premieres, { timeout: DELAI_ECRAN }).toEqual(['GARDE']);
    await expect.poll(() => page.getByRole('button', { name: /Supprimer \(/ }).count(), { timeout: DELAI_ECRAN }).toBe(0);
  });

  it('brings a list back as it was left and hands unused back requests to the shell', async () => {
    await semer(page, { exemples: true });
    await monter(page, { moduleId: 'module2' });
    await recherche('Ventes comptoir, ordonnances et conseils').fill('xov');
    await page.getByRole('combobox', { name: 'Filtrer par statut' }).selectOption('Encaissé');
    await page.getByRole('columnheader', { name: 'Quantité' }).click();
    await page.evaluate('window.essai.changer({ moduleId: "module1" })');
    await page.getByRole('searchbox', { name: 'Rechercher dans Stock médicaments, lots et péremptions' }).waitFor();
    await page.evaluate('window.essai.changer({ moduleId: "module2" })');
    await expect.poll(() => recherche('Ventes comptoir, ordonnances et conseils').inputValue(), { timeout: DELAI_ECRAN }).toBe('xov');
    await expect.poll(() => page.getByRole('combobox', { name: 'Filtrer par statut' }).inputValue(), { timeout: DELAI_ECRAN }).toBe('Encaissé');
    await page.getByRole('columnheader', { name: 'Quantité [A-Z]' }).waitFor();

    await page.getByRole('button', { name: 'Ouvrir' }).first().click();
    await page.getByText('Version 1').waitFor();
    expect(await retour(page)).toBe(true);
    await page.getByRole('button', { name: 'Ouvrir' }).first().waitFor();
    expect(await retour(page)).toBe(false);
  });

  it('gives a reader no write or delete control', async () => {
    await semer(page, { exemples: true });
    await monter(page, { moduleId: 'module1', role: 'lecteur' });
    await expect.poll(() => page.locator('.talmeo-compte').textContent(), { timeout: DELAI_ECRAN }).toBe('3 éléments (exemples) · Lecture seule');
    await page.getByRole('checkbox', { name: 'Sélectionner MED-XOV-001' }).check();
    await expect.poll(() => page.getByRole('button', { name: /Ajouter|Supprimer|Modifier/ }).count(), { timeout: DELAI_ECRAN }).toBe(0);
  });

  it('aligns a column and one of its cells, stores the settings at once and resets them', async () => {
    await semer(page, { exemples: true });
    await monter(page, { moduleId: 'module1' });
    const alignement = (code: string) =>
      page.locator('.talmeo-table tbody tr', { hasText: code }).locator('td').nth(1).evaluate((td) => getComputedStyle(td).textAlign);
    expect(await alignement('MED-XOV-001')).toBe('center');

    await page.getByRole('columnheader', { name: 'Code CIP / Réf.' }).dblclick();
    const barre = page.getByRole('toolbar', { name: 'Alignement et espacement des cellules du tableau' });
    await barre.getByText('En-tête · Code CIP / Réf.').waitFor();
    await expect.poll(() => barre.getByRole('button', { name: 'Colonne' }).getAttribute('aria-pressed'), { timeout: DELAI_ECRAN }).toBe('true');
    await barre.getByRole('button', { name: 'Droite' }).click();
    await page.locator('.talmeo-table tbody tr', { hasText: 'MED-XOV-002' }).locator('td').nth(1).click();
    await barre.getByText('Ligne 2 · Code CIP / Réf.').waitFor();
    await barre.getByRole('button', { name: 'Gauche' }).click();
    expect([await alignement('MED-XOV-001'), await alignement('MED-XOV-002'), await alignement('MED-XOV-003')]).toEqual(['right', 'left', 'right']);
    await page.getByRole('button', { name: 'Alignement (2)' }).waitFor();
    const stocke = JSON.parse((await page.evaluate("localStorage.getItem('talmeo-table-align-v1')")) as string);
    expect(stocke.module1).toEqual({ densiteGlobale: 'normal', colonnes: { code_produit: { h: 'right' } }, cellules: { 'ex-module1-2::code_produit': { h: 'left' } } });

    await barre.getByRole('button', { name: 'Réinitialiser' }).click();
    await page.getByRole('button', { name: 'Alignement', exact: true }).waitFor();
    expect(await alignement('MED-XOV-002')).toBe('center');
  });
});
