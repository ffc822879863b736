/**
 * Screenshots of the settings screen and the backup dialog at phone, tablet
 * and desktop widths in both themes, written to /tmp/captures-parametres/.
 */
import { describe, expect } from 'vitest';
import { dossierCaptures, TAILLES, unTestParTaille } from '../support/captures';
import { premierDemarrage, surveillerErreurs } from '../shell/outils';
import { choisirImageDessinee, installerHoteEssai, ouvrirParametres } from './outils';

describe('captures des paramètres', () => {
  const DOSSIER = dossierCaptures('parametres');
  unTestParTaille(
    TAILLES,
    async ({ taille, navigateur, serveur }) => {
      const page = await navigateur.contexte.newPage();
      const erreurs = surveillerErreurs(page);
      await installerHoteEssai(page);
      await premierDemarrage(page, serveur.url);
      await ouvrirParametres(page);
      await choisirImageDessinee(page, 'Importer mon logo', 400, 160, 'image/png');
      await page.getByText('Visuel importé et activé pour vos documents A4.').waitFor({ timeout: 60_000 });
      for (const theme of ['clair', 'sombre']) {
        await page.evaluate((t) => document.documentElement.setAttribute('data-theme', t), theme);
        await page.evaluate(() => window.scrollTo(0, 0));
        await page.screenshot({ path: `${DOSSIER}/${taille.nom}-haut-${theme}.png` });
        await page.screenshot({ path: `${DOSSIER}/${taille.nom}-parametres-${theme}.png`, fullPage: true });
        await page.getByRole('button', { name: 'Exporter sauvegarde AES-256-GCM' }).click();
        const dialogue = page.getByRole('dialog', { name: 'Sauvegarde chiffrée AES-256-GCM' });
        await dialogue.getByLabel('Phrase secrète *', { exact: true }).fill('abc');
        await dialogue.getByRole('button', { name: 'Chiffrer et enregistrer' }).click();
        await dialogue.getByText('La phrase secrète doit contenir au moins 6 caractères.').waitFor();
        await page.screenshot({ path: `${DOSSIER}/${taille.nom}-dialogue-${theme}.png` });
        // The busy state, caught while the key is being derived.
        await dialogue.getByLabel('Phrase secrète *', { exact: true }).fill('phrase secrète longue');
        await dialogue.getByLabel('Confirmer la phrase secrète *').fill('phrase secrète longue');
        await dialogue.getByRole('button', { name: 'Chiffrer et enregistrer' }).click();
        await dialogue.getByText('Chiffrement en cours…').waitFor().catch(() => undefined);
        await page.screenshot({ path: `${DOSSIER}/${taille.nom}-dialogue-occupe-${theme}.png` });
        await dialogue.waitFor({ state: 'detached', timeout: 60_000 });
      }
      expect(erreurs).toEqual([]);
    },
  );
});
