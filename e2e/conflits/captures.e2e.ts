/**
 * Screenshots of the conflict dialog and the waiting-conflicts strip at phone
 * and tablet widths in both themes, written to /tmp/captures-conflits/ for
 * review; run with TALMEO_CAPTURES=1.
 */
import { describe, expect } from 'vitest';
import { capturerPage, TABLETTE, TELEPHONE, unTestParTaille } from '../support/captures';
import { TRAVAIL } from '../support/delais';
import { premierDemarrage, surveillerErreurs } from '../shell/outils';
import { conflitsRefusEtRemise, deuxConflits, semerConflits } from './outils';

const TAILLES = [TELEPHONE, TABLETTE];

describe('captures des conflits', () => {
  unTestParTaille(
    TAILLES,
    async ({ taille, navigateur, serveur }) => {
      const page = await navigateur.contexte.newPage();
      const erreurs = surveillerErreurs(page);
      await premierDemarrage(page, serveur.url);
      await semerConflits(page, deuxConflits());
      await page.reload();
      const bouton = page.getByRole('button', { name: '2 conflit(s) à arbitrer' });
      await bouton.waitFor(TRAVAIL);
      for (const theme of ['clair', 'sombre'] as const) {
        if (theme === 'sombre') {
          await page.evaluate(() => document.documentElement.setAttribute('data-theme', 'sombre'));
        }
        await page.evaluate(() => document.fonts.ready.then(() => undefined));
        await capturerPage(page, 'conflits', `${taille.nom}-bandeau-${theme}`);
        await bouton.click();
        const dialogue = page.getByRole('dialog', { name: 'Résolution de conflit de synchronisation' });
        await dialogue.waitFor();
        await capturerPage(page, 'conflits', `${taille.nom}-dialogue-${theme}`);
        // The end of the comparison, where this pair differs.
        await dialogue.locator('.talmeo-conflits-cadre').evaluate((e) => e.scrollTo(0, e.scrollHeight));
        await capturerPage(page, 'conflits', `${taille.nom}-dialogue-fin-${theme}`);
        await dialogue.getByRole('button', { name: 'Reporter' }).click();
        await dialogue.waitFor({ state: 'detached' });
      }
      expect(erreurs).toEqual([]);
    },
  );

});

// A refused phone change (only set aside), then a change handed over from a shared device.
describe('captures des conflits refusés ou remis', () => {
  unTestParTaille(
    TAILLES,
    async ({ taille, navigateur, serveur }) => {
      const page = await navigateur.contexte.newPage();
      const erreurs = surveillerErreurs(page);
      await premierDemarrage(page, serveur.url);
      await semerConflits(page, conflitsRefusEtRemise());
      await page.reload();
      await page.getByRole('button', { name: '2 conflit(s) à arbitrer' }).click(TRAVAIL);
      const dialogue = page.getByRole('dialog', { name: 'Résolution de conflit de synchronisation' });
      await dialogue.getByRole('button', { name: 'Écarter le changement refusé' }).waitFor(TRAVAIL);
      await page.evaluate(() => document.fonts.ready.then(() => undefined));
      await capturerPage(page, 'conflits', `${taille.nom}-dialogue-refus`);
      await dialogue.getByRole('button', { name: 'Écarter le changement refusé' }).click();
      await dialogue.getByText('remis par « caisse3 »', { exact: false }).waitFor(TRAVAIL);
      await page.evaluate(() => document.documentElement.setAttribute('data-theme', 'sombre'));
      await capturerPage(page, 'conflits', `${taille.nom}-dialogue-remise-sombre`);
      expect(erreurs).toEqual([]);
    },
  );
});
