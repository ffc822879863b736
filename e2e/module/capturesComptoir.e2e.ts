import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { dossierCaptures } from '../support/captures';
import { DELAI_ECRAN, TRAVAIL } from '../support/delais';
import { scanner } from '../support/scanner';
import { lancerChromium, type Navigateur } from '../support/navigateur';
import { demarrerServeurDev, type Serveur } from '../support/serveurs';
import { activerStockSuitVentes, monter, nouvellePage, semer } from './support';

// Screenshots of the counter (a scanned sale, the receipt offer, a lot's
// movements, the settings card) at 360, 800 and 1280 px in both themes, under
// /tmp/captures-comptoir/; run with TALMEO_CAPTURES=1.
describe('captures of the counter', () => {
  const DOSSIER = dossierCaptures('comptoir');
  let serveur: Serveur;
  beforeAll(async () => {
    serveur = await demarrerServeurDev();
  });
  afterAll(async () => {
    await serveur?.fermer();
  });

  async function deuxThemes(page: Page, nom: string) {
    await page.screenshot({ path: `${DOSSIER}/${nom}-clair.png`, fullPage: true });
    await page.evaluate("document.documentElement.setAttribute('data-theme', 'sombre')");
    await page.screenshot({ path: `${DOSSIER}/${nom}-sombre.png`, fullPage: true });
    await page.evaluate("document.documentElement.setAttribute('data-theme', 'clair')");
  }

  for (const [largeur, hauteur] of [
    [360, 740],
    [800, 1000],
    [1280, 800],
  ]) {
    it(`draws the counter at ${largeur}×${hauteur}`, async () => {
      const navigateur: Navigateur = await lancerChromium({ viewport: { width: largeur, height: hauteur } });
      try {
        const { page, erreurs } = await nouvellePage(navigateur, serveur);
        await semer(page, {
          exemples: true,
          fiches: {
            stock_medicaments: [
              { id: 'lot-amox', code_produit: '3400935955838', designation_med: 'Amoxicilline 1 g (Boîte 12 sachets)', classe_therapeutique: 'Antibiotiques', numero_lot: 'AB123', date_peremption: '31/03/2029', emplacement_rayon: 'Rayon B2', quantite_stock: 5, seuil_alerte: 2, prix_unitaire: 4500, statut: 'Disponible' },
              { id: 'lot-para', code_produit: '3400930000120', designation_med: 'Paracétamol 500 mg (Boîte 16)', classe_therapeutique: 'Antalgiques', numero_lot: 'P1', date_peremption: '31/03/2029', emplacement_rayon: 'Rayon A1', quantite_stock: 3, seuil_alerte: 2, prix_unitaire: 800, statut: 'Disponible' },
            ],
          },
        });
        await activerStockSuitVentes(page);
        await monter(page, { moduleId: 'module2' });
        await scanner(page, '(01)03400935955838(10)AB123');
        await scanner(page, '(01)03400935955838(10)AB123');
        await expect.poll(() => page.locator('#f-quantite').inputValue(), { timeout: DELAI_ECRAN }).toBe('2');
        await scanner(page, '(01)03400935955838(17)200100(10)OLD');
        await page.locator('.talmeo-avis-erreur').waitFor({ timeout: DELAI_ECRAN });
        await deuxThemes(page, `vente-scannee-${largeur}`);

        // A second medicine on the same ticket, paid in cash: the basket and the change.
        await scanner(page, '3400930000120', { poste: 'azerty-fr' });
        await page.getByRole('region', { name: 'Panier de la vente' }).waitFor({ timeout: DELAI_ECRAN });
        await page.locator('#f-nom_client').fill('Mme Ngoma');
        await page.locator('#f-prescripteur').fill('Dr Mabiala');
        await page.locator('#f-montant_verse').fill('9800');
        await page.locator('#f-montant_recu').fill('10000');
        await page.getByRole('status', { name: 'Rendu' }).waitFor({ timeout: DELAI_ECRAN });
        await deuxThemes(page, `panier-${largeur}`);
        await page.locator('#f-quantite').fill('9');
        await page.getByRole('button', { name: /^Enregistrer/ }).first().click();
        await page.getByRole('dialog', { name: 'Stock insuffisant' }).waitFor({ timeout: DELAI_ECRAN });
        await deuxThemes(page, `manque-${largeur}`);
        await page.getByRole('button', { name: 'Vendre quand même' }).click();
        await page.getByRole('button', { name: 'Imprimer le ticket' }).first().waitFor(TRAVAIL);
        await page.evaluate('window.scrollTo(0, 0)');
        await deuxThemes(page, `ticket-propose-${largeur}`);

        await page.evaluate("window.essai.changer({ moduleId: 'module1' })");
        await page.getByText('Valeur totale du stock').waitFor({ timeout: DELAI_ECRAN });
        await scanner(page, '(01)03400935955838(10)AB123');
        await page.locator('.talmeo-mouvements').waitFor({ timeout: DELAI_ECRAN });
        await deuxThemes(page, `mouvements-${largeur}`);
        expect(erreurs).toEqual([]);
      } finally {
        await navigateur.fermer();
      }
    });
  }
});
