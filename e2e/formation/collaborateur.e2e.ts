/**
 * Training on a collaborator device: the shell gives the workspace no local
 * database there, yet training records are kept in the device's own
 * IndexedDB; real records are never written into it.
 */
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { monter, nouvellePage } from '../module/support';
import { lancerChromium, type Navigateur } from '../support/navigateur';
import { demarrerServeurDev, type Serveur } from '../support/serveurs';

async function lireLocal(page: Page): Promise<{ stock: Record<string, unknown>[]; journal: unknown[] }> {
  return (await page.evaluate(`(async () => {
    const m = await import('/engine/index.ts');
    const s = await m.ouvrirRecordStore();
    const r = { stock: await s.lireTable('stock_medicaments'), journal: await s.lireJournal() };
    s.fermer();
    return r;
  })()`)) as { stock: Record<string, unknown>[]; journal: unknown[] };
}

async function saisirStock(page: Page, designation: string): Promise<void> {
  await page.getByRole('button', { name: 'Ajouter Médicament en stock' }).click();
  await page.locator('#f-designation_med').fill(designation);
  for (const [cle, v] of [['numero_lot', 'L1'], ['emplacement_rayon', 'R1'], ['quantite_stock', '2'], ['seuil_alerte', '1'], ['prix_unitaire', '100']]) {
    await page.locator(`#f-${cle}`).fill(v);
  }
  await page.getByRole('button', { name: 'Enregistrer', exact: true }).click();
}

describe('formation sur un appareil collaborateur', () => {
  let serveur: Serveur;
  let navigateur: Navigateur;
  beforeAll(async () => {
    serveur = await demarrerServeurDev();
    navigateur = await lancerChromium({ viewport: { width: 1280, height: 900 } });
  });
  afterAll(async () => {
    await navigateur?.fermer();
    await serveur?.fermer();
  });

  it('saves training records in the phone’s own database and never real ones', async () => {
    const { page, erreurs } = await nouvellePage(navigateur, serveur);
    await monter(page, { moduleId: 'module1', formation: true, collaborateur: true });
    await saisirStock(page, 'Exercice sur téléphone');
    await page.getByText('Enregistrement créé avec succès.').waitFor({ timeout: 30_000 });
    await expect.poll(() => page.locator('.talmeo-compte').textContent(), { timeout: 30_000 }).toBe('1 élément');
    const apres = await lireLocal(page);
    expect(apres.stock.map((f) => [f.designation_med, f.est_formation])).toEqual([['Exercice sur téléphone', true]]);
    expect(apres.journal).toEqual([]);

    // Out of training mode the phone's database is not the data source: nothing listed, nothing written.
    await page.evaluate('window.essai.changer({ formation: false })');
    await expect.poll(() => page.locator('.talmeo-compte').textContent(), { timeout: 30_000 }).toBe('0 élément');
    await saisirStock(page, 'Vente réelle');
    await page.getByText('Enregistrement non appliqué.').waitFor({ timeout: 30_000 });
    expect((await lireLocal(page)).stock.map((f) => f.designation_med)).toEqual(['Exercice sur téléphone']);
    expect(erreurs).toEqual([]);
  });
});
