/**
 * Screenshots of every face and the main screens at phone, tablet and desktop
 * widths in both themes, written to /tmp/captures-shell/ for review; run with
 * TALMEO_CAPTURES=1.
 */
import { describe, expect } from 'vitest';
import { dossierCaptures, TAILLES, unTestParTaille } from '../support/captures';
import { TRAVAIL } from '../support/delais';
import { PIN_PROPRIETAIRE, premierDemarrage, surveillerErreurs, verrouiller } from './outils';

describe('captures du shell', () => {
  const DOSSIER = dossierCaptures('shell');
  unTestParTaille(
    TAILLES,
    async ({ taille, navigateur, serveur }) => {
      const page = await navigateur.contexte.newPage();
      const erreurs = surveillerErreurs(page);
      const capture = async (nom: string) => {
        // the dashboard's alerts are computed after it is drawn: photograph their result, not the wait
        await page.locator('.talmeo-alertes-attente').waitFor({ state: 'detached', ...TRAVAIL });
        await page.screenshot({ path: `${DOSSIER}/${taille.nom}-${nom}.png` });
      };
      await page.goto(serveur.url);
      await page.getByLabel('Identifiant du Propriétaire *').waitFor();
      await capture('assistant-1');
      await page.getByRole('button', { name: 'Configurer ma structure' }).click();
      await page.getByLabel('Nom de votre structure').fill('Pharmacie du Plateau');
      await capture('assistant-2');
      await page.getByRole('button', { name: 'Précédent' }).click();
      await premierDemarrage(page, serveur.url);
      await capture('accueil-clair');
      await page.getByRole('button', { name: 'Charger des exemples (5 modules)' }).click();
      await expect.poll(() => page.getByTestId('total-enregistrements').textContent(), TRAVAIL).not.toBe('0');
      await capture('accueil-exemples');
      await page.locator('.talmeo-tuile-module').first().click();
      // the module's records read from the database and drawn, with their fonts
      await page.locator('.talmeo-espace[data-ecran="module"] .talmeo-table tbody tr').first().waitFor();
      await page.evaluate(() => document.fonts.ready.then(() => undefined));
      await capture('module');
      await page.evaluate(() => window.dispatchEvent(new Event('talmeo-back')));
      await page.locator('.talmeo-espace[data-ecran="accueil"]').waitFor();
      if (taille.width < 1024) {
        await page.getByRole('button', { name: 'Menu principal' }).click();
        await capture('menu-modules');
        await page.keyboard.press('Escape');
      }
      if (taille.width < 640) {
        await page.getByRole('navigation', { name: 'Navigation mobile' }).getByRole('button', { name: 'Plus' }).click();
        await capture('menu-plus');
        await page.getByRole('navigation', { name: 'Menu Plus' }).getByRole('button', { name: 'Audit SHA-256' }).click();
      } else {
        await page.getByRole('navigation', { name: 'Navigation principale' }).getByRole('button', { name: 'Audit' }).click();
      }
      await page.getByRole('button', { name: "Vérifier l'intégrité SHA-256" }).click();
      await page.getByText(/Chaîne SHA-256 intacte/).waitFor(TRAVAIL);
      await capture('journal-clair');
      await page.evaluate(() => document.documentElement.setAttribute('data-theme', 'sombre'));
      await capture('journal-sombre');
      await page.evaluate(() => document.documentElement.setAttribute('data-theme', 'clair'));
      if (taille.width < 640) {
        await page.getByRole('button', { name: 'Accueil' }).click();
      } else {
        await page.getByRole('navigation', { name: 'Navigation principale' }).getByRole('button', { name: 'Accueil' }).click();
      }
      await page.evaluate(() => document.documentElement.setAttribute('data-theme', 'sombre'));
      await capture('accueil-sombre');
      await page.evaluate(() => document.documentElement.setAttribute('data-theme', 'clair'));
      await verrouiller(page);
      await page.getByLabel('Code PIN (6 chiffres) *').fill(PIN_PROPRIETAIRE.slice(0, 4));
      await capture('connexion-clair');
      await page.evaluate(() => document.documentElement.setAttribute('data-theme', 'sombre'));
      await capture('connexion-sombre');
      expect(erreurs).toEqual([]);
    },
  );
});
