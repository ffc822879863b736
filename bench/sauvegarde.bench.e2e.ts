// Encrypted backup benchmark in real Chromium on the production build, through
// the settings screen: with 50 000 sales records, export (build, encrypt, hand
// the file to the host) and restore (read, decrypt, replace) times, the file
// size, and the longest gap between two frames while each runs. Prints
// figures; asserts nothing about time. Run by hand:
//   TALMEO_BENCH=1 npx vitest run --config vitest.e2e.config.ts bench/sauvegarde.bench.e2e.ts

import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, describe, it } from 'vitest';
import type { Page } from 'playwright-core';
import { servirDist } from '../e2e/support/serveurs';
import { serveurEtChromium } from '../e2e/support/suite';
import { suivreImages } from './outils';
import { NOM_BASE, premierDemarrage } from '../e2e/shell/outils';
import { fichiersHote, installerHoteEssai, ouvrirParametres } from '../e2e/parametres/outils';

const FICHES = 50_000;
const PHRASE = 'phrase de la pharmacie';
const LONG = { timeout: 600_000 };

async function semer(page: Page): Promise<void> {
  await page.evaluate(
    async ({ nom, n }) => {
      const db = await new Promise<IDBDatabase>((ok, ko) => {
        const r = indexedDB.open(nom);
        r.onsuccess = () => ok(r.result);
        r.onerror = () => ko(r.error);
      });
      for (let lot = 0; lot < n; lot += 10_000) {
        const tx = db.transaction('ventes_comptoir', 'readwrite');
        for (let i = lot; i < Math.min(n, lot + 10_000); i++) {
          tx.objectStore('ventes_comptoir').put({
            id: `vente-${i}`,
            op_uuid: `op-${i}`,
            version_enregistrement: 1,
            cree_le: '2026-11-28T09:15:02.417Z',
            modifie_le: '2026-11-28T09:15:02.417Z',
            est_exemple: false,
            est_formation: false,
            numero_vente: `VTE-${String(i).padStart(6, '0')}`,
            date_vente: '28/11/2026',
            code_produit: `MED-${i % 500}`,
            nom_client: `Client ${i % 3000}`,
            quantite: 1 + (i % 4),
            prix_unitaire: 1500,
            montant_total: 1500 * (1 + (i % 4)),
            montant_verse: 1500 * (1 + (i % 4)),
            statut: 'Encaissé',
            mode_paiement: 'Espèces',
          });
        }
        await new Promise((ok, ko) => {
          tx.oncomplete = ok;
          tx.onerror = () => ko(tx.error);
        });
      }
      db.close();
    },
    { nom: NOM_BASE, n: FICHES },
  );
}

/** Milliseconds until `fin` resolves after `action`, and the longest frame gap meanwhile. */
async function mesurer(page: Page, action: () => Promise<void>, fin: () => Promise<void>): Promise<{ ms: number; ecartMaxMs: number }> {
  const ecartMax = await suivreImages(page);
  const t0 = Date.now();
  await action();
  await fin();
  const ms = Date.now() - t0;
  const ecartMaxMs = await ecartMax();
  return { ms, ecartMaxMs };
}

describe('encrypted backup benchmark', () => {
  const suite = serveurEtChromium({ serveur: servirDist });
  const dossier = mkdtempSync(join(tmpdir(), 'talmeo-bench-sauvegarde-'));
  afterAll(() => rmSync(dossier, { recursive: true, force: true }));

  it('prints the figures', async () => {
    const { serveur, navigateur } = suite;
    const page = await navigateur.contexte.newPage();
    await installerHoteEssai(page);
    await premierDemarrage(page, serveur.url);
    await semer(page);
    await ouvrirParametres(page);

    const dialogue = page.getByRole('dialog', { name: 'Sauvegarde chiffrée AES-256-GCM' });
    await page.getByRole('button', { name: 'Exporter sauvegarde AES-256-GCM' }).click();
    await dialogue.getByLabel('Phrase secrète *', { exact: true }).fill(PHRASE);
    await dialogue.getByLabel('Confirmer la phrase secrète *').fill(PHRASE);
    const exporter = await mesurer(
      page,
      () => dialogue.getByRole('button', { name: 'Chiffrer et enregistrer' }).click(),
      () => page.getByText(/Sauvegarde chiffrée AES-256-GCM créée\./).waitFor(LONG),
    );
    const [fichier] = await fichiersHote(page);
    const texte = Buffer.from(fichier.contenuBase64, 'base64');
    const chemin = join(dossier, fichier.nomFichier);
    writeFileSync(chemin, texte);

    await page.getByRole('button', { name: 'Fermer' }).click();
    await page.getByLabel('Restaurer sauvegarde').setInputFiles(chemin);
    await dialogue.getByLabel('Phrase secrète *').fill(PHRASE);
    await dialogue.getByRole('button', { name: 'Déchiffrer et restaurer' }).click();
    // Measured from the confirmation: the safety backup of the current data, then the restore.
    const restaurer = await mesurer(
      page,
      () => dialogue.getByRole('button', { name: 'Confirmer la restauration' }).click(),
      () => page.getByText(/^Sauvegarde restaurée : /).waitFor(LONG),
    );
    const restaure = await page.getByText(/^Sauvegarde restaurée : /).textContent();

    console.log(
      `Sauvegarde de ${FICHES} fiches : fichier ${(texte.length / 1e6).toFixed(1)} Mo; ` +
        `export ${exporter.ms} ms (écart max entre images ${exporter.ecartMaxMs} ms); ` +
        `restauration ${restaurer.ms} ms (écart max ${restaurer.ecartMaxMs} ms) — ${restaure}`,
    );
  });
});
