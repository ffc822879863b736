import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { dossierCaptures } from '../support/captures';
import { lancerChromium, type Navigateur } from '../support/navigateur';
import { demarrerServeurDev, type Serveur } from '../support/serveurs';
import { monter, nouvellePage, semer } from './support';

// Screenshots of the module workspace (list, record view, form) for review, under
// /tmp/captures-module/; run with TALMEO_CAPTURES=1.
describe('captures of the module workspace', () => {
  const DOSSIER = dossierCaptures('module');
  let serveur: Serveur;
  beforeAll(async () => {
    serveur = await demarrerServeurDev();
  });
  afterAll(async () => {
    await serveur?.fermer();
  });

  for (const [largeur, hauteur] of [
    [360, 740],
    [800, 1000],
    [1280, 800],
  ]) {
    it(`draws list, record view and form at ${largeur}×${hauteur} without errors`, async () => {
      const navigateur: Navigateur = await lancerChromium({ viewport: { width: largeur, height: hauteur } });
      try {
        const { page, erreurs } = await nouvellePage(navigateur, serveur);
        await semer(page, { exemples: true });
        await monter(page, { moduleId: 'module1' });
        await page.getByText('Valeur totale du stock').waitFor();
        await page.screenshot({ path: `${DOSSIER}/liste-${largeur}.png`, fullPage: true });
        await page.evaluate("document.documentElement.setAttribute('data-theme', 'sombre')");
        await page.screenshot({ path: `${DOSSIER}/liste-sombre-${largeur}.png`, fullPage: true });
        await page.evaluate("document.documentElement.setAttribute('data-theme', 'clair')");
        if (largeur < 640) {
          await page.getByRole('button', { name: 'Actions pour MED-XOV-001' }).click();
          await page.screenshot({ path: `${DOSSIER}/feuille-${largeur}.png` });
          await page.getByRole('button', { name: 'Ouvrir la fiche détaillée' }).click();
        } else {
          await page.getByRole('button', { name: 'Ouvrir' }).first().click();
        }
        await page.screenshot({ path: `${DOSSIER}/fiche-${largeur}.png`, fullPage: true });
        await page.getByRole('button', { name: 'Modifier', exact: true }).click();
        await page.locator('#f-date_peremption').waitFor();
        await page.getByRole('button', { name: /Ouvrir le calendrier/ }).click();
        await page.screenshot({ path: `${DOSSIER}/formulaire-${largeur}.png`, fullPage: true });
        expect(erreurs).toEqual([]);
      } finally {
        await navigateur.fermer();
      }
    });
  }
});
