/**
 * Screenshots of the team screen's sync package card at phone, tablet and
 * desktop widths in both themes: busy, after an import, after a refused
 * file. Written to /tmp/captures-paquet/ for review; run with TALMEO_CAPTURES=1.
 */
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, describe, expect } from 'vitest';
import { dossierCaptures, TAILLES, unTestParTaille } from '../support/captures';
import { TRAVAIL, DELAI_ECRAN } from '../support/delais';
import { premierDemarrage, surveillerErreurs } from '../shell/outils';
import { fichier, importerParSelecteur, ouvrirEquipe, rapportPaquet, vente } from './outilsPaquet';

describe('captures du paquet de synchronisation', () => {
  const DOSSIER = dossierCaptures('paquet');
  const fichiers = mkdtempSync(join(tmpdir(), 'talmeo-captures-paquet-'));
  const paquet = fichier(
    fichiers,
    'sync-xov-1764321302417.json',
    JSON.stringify({ version_format: 1, appareil_emetteur: '3f9a21c7d04e', genere_le: '2026-11-28T09:15:02.417Z', tables: { ventes_comptoir: [vente('v-1', 1), vente('v-2', 1)] }, tombstones: [] }, null, 2),
  );
  const invalide = fichier(fichiers, 'notes.json', 'pas un paquet');
  afterAll(() => {
    rmSync(fichiers, { recursive: true, force: true });
  });
  unTestParTaille(
    TAILLES,
    async ({ taille, navigateur, serveur }) => {
      const page = await navigateur.contexte.newPage();
      const erreurs = surveillerErreurs(page);
      const carte = page.locator('.talmeo-equipe-paquet');
      const capture = async (nom: string) => {
        await carte.scrollIntoViewIfNeeded();
        for (const theme of ['clair', 'sombre']) {
          await page.evaluate((t) => document.documentElement.setAttribute('data-theme', t), theme);
          await page.screenshot({ path: `${DOSSIER}/${taille.nom}-${nom}-${theme}.png` });
        }
        await page.evaluate(() => document.documentElement.setAttribute('data-theme', 'clair'));
      };
      await premierDemarrage(page, serveur.url);
      await ouvrirEquipe(page, taille.width);

      // Busy: the file's reading is held until the screenshots are taken.
      await page.evaluate(() => {
        const lire = Blob.prototype.arrayBuffer;
        const w = window as unknown as { __liberer?: () => void };
        const retenue = new Promise<void>((ok) => (w.__liberer = ok));
        Blob.prototype.arrayBuffer = async function (this: Blob) {
          await retenue;
          return lire.call(this);
        };
      });
      await importerParSelecteur(page, paquet);
      await expect.poll(() => carte.getAttribute('aria-busy'), { timeout: DELAI_ECRAN }).toBe('true');
      await capture('occupe');
      await page.evaluate(() => (window as unknown as { __liberer: () => void }).__liberer());
      await expect.poll(() => rapportPaquet(page), TRAVAIL).toBe('Synchronisation : 2 ajouté(s), 0 mis à jour, 0 supprimé(s), 0 conflit(s) à arbitrer.');
      await capture('importe');
      await importerParSelecteur(page, invalide);
      await expect.poll(() => rapportPaquet(page), TRAVAIL).toBe('Fichier de synchronisation invalide.');
      await capture('invalide');
      expect(erreurs).toEqual([]);
    },
  );
});
