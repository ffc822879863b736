/**
 * Screenshots of the Formation screen, an evaluation, a certificate preview,
 * the guide and the about screen at phone, tablet and desktop widths in both
 * themes, written to /tmp/captures-formation/ for review.
 */
import { describe, expect } from 'vitest';
import { dossierCaptures, TAILLES, unTestParTaille } from '../support/captures';
import type { Page } from 'playwright-core';
import { attendreEcran, premierDemarrage, surveillerErreurs } from '../shell/outils';

const BONNES = [0, 1, 1, 0, 1];

/** Opens a secondary screen from the sidebar, or from the "Plus" menu on phones. */
async function ouvrir(page: Page, telephone: boolean, libelle: string, ecran: string): Promise<void> {
  if (telephone) {
    // Secondary screens have no bottom bar: back to the dashboard first.
    const contexte = page.locator('.talmeo-barre-contextuelle');
    if (await contexte.isVisible()) {
      await contexte.getByRole('button', { name: 'Accueil' }).click();
      await attendreEcran(page, 'accueil');
    }
    await page.getByRole('navigation', { name: 'Navigation mobile' }).getByRole('button', { name: 'Plus' }).click();
    await page.getByRole('navigation', { name: 'Menu Plus' }).getByRole('button', { name: libelle, exact: true }).click();
  } else {
    await page.getByRole('navigation', { name: 'Navigation principale' }).getByRole('button', { name: libelle, exact: true }).click();
  }
  await attendreEcran(page, ecran);
}

describe('captures de la formation, de l’aide et de l’à-propos', () => {
  const DOSSIER = dossierCaptures('formation');
  unTestParTaille(
    TAILLES,
    async ({ taille, navigateur, serveur }) => {
      const telephone = taille.width < 640;
      const page = await navigateur.contexte.newPage();
      const erreurs = surveillerErreurs(page);
      const deuxThemes = async (nom: string, pleinePage = false) => {
        for (const theme of ['clair', 'sombre']) {
          await page.evaluate((t) => document.documentElement.setAttribute('data-theme', t), theme);
          await page.screenshot({ path: `${DOSSIER}/${taille.nom}-${nom}-${theme}.png`, fullPage: pleinePage });
        }
        await page.evaluate(() => document.documentElement.setAttribute('data-theme', 'clair'));
      };
      await premierDemarrage(page, serveur.url);
      await ouvrir(page, telephone, 'Formation', 'formation');
      await page.locator('.talmeo-formation-cartes[aria-busy="false"]').waitFor({ timeout: 30_000 });

      // One module passed, one to retake, the others not started.
      for (const [id, justes] of [['module1', 5], ['module2', 2]] as const) {
        await page.locator(`.talmeo-carte-formation[data-module="${id}"]`).getByRole('button', { name: "Passer l'évaluation (/20)" }).click();
        const dialogue = page.getByRole('dialog', { name: /^Évaluation vérifiée — / });
        for (let i = 0; i < 5; i++) {
          await dialogue.locator('fieldset').nth(i).getByRole('radio').nth(i < justes ? BONNES[i] : (BONNES[i] + 1) % 3).check();
        }
        if (id === 'module2') await deuxThemes('evaluation');
        await dialogue.getByRole('button', { name: 'Corriger et noter (/20)' }).click();
        await dialogue.waitFor({ state: 'detached', timeout: 30_000 });
      }
      await page.evaluate(() => window.scrollTo(0, 0));
      await deuxThemes('formation', true);

      await page.locator('.talmeo-carte-formation[data-module="module1"]').getByRole('button', { name: 'Certificat officiel' }).click();
      await page.getByRole('dialog', { name: 'Certificat de réussite TALMEO' }).waitFor();
      await deuxThemes('certificat');
      await page.getByRole('dialog', { name: 'Certificat de réussite TALMEO' }).getByRole('button', { name: 'Fermer' }).click();

      await ouvrir(page, telephone, 'Aide', 'aide');
      await deuxThemes('aide', true);
      await page.locator('.talmeo-guide-onglets').getByRole('button', { name: 'Stock & Lots' }).click();
      await deuxThemes('aide-module', true);

      await ouvrir(page, telephone, 'À propos', 'apropos');
      await deuxThemes('apropos', true);

      // Training mode: the banner over the module screen.
      await ouvrir(page, telephone, 'Formation', 'formation');
      await page.locator('.talmeo-carte-formation[data-module="module2"]').getByRole('button', { name: "S'entraîner en mode formation" }).click();
      await page.locator('.talmeo-espace[data-module="module2"]').waitFor();
      await page.getByText('Mode formation — Données fictives isolées').waitFor();
      await page.locator('.talmeo-compte').waitFor({ timeout: 30_000 });
      await deuxThemes('banniere-module');
      expect(erreurs).toEqual([]);
    },
  );
});
