// Benchmark of the application shell in Chromium with the built page: first
// run and PIN sign-in through WebCrypto and through the Worker (plain-HTTP LAN
// name, no WebCrypto) with the longest frame gap while hashing, and start-up
// to the dashboard with 50 000 sales and 5 000 stock lots. Prints figures.
// Run: TALMEO_BENCH=1 npx vitest run --config vitest.e2e.config.ts bench/shell.bench.e2e.ts

import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { servirDist } from '../e2e/support/serveurs';
import { serveurEtChromium } from '../e2e/support/suite';
import { suivreImages } from './outils';
import { NOM_BASE, PIN_PROPRIETAIRE, seConnecter, verrouiller } from '../e2e/shell/outils';

const TITRE = /^Tableau de bord — /;

/** Milliseconds from the action to the dashboard, and the longest gap between two frames meanwhile. */
async function mesurer(page: Page, action: () => Promise<void>): Promise<{ ms: number; ecartMaxMs: number }> {
  const ecartMax = await suivreImages(page);
  const debut = Date.now();
  await action();
  await page.getByRole('heading', { name: TITRE }).waitFor();
  const ms = Date.now() - debut;
  const ecartMaxMs = await ecartMax();
  return { ms, ecartMaxMs };
}

async function remplir(page: Page, table: string, nombre: number): Promise<void> {
  await page.evaluate(
    async ({ nom, table, nombre }) => {
      const db = await new Promise<IDBDatabase>((ok) => {
        const r = indexedDB.open(nom);
        r.onsuccess = () => ok(r.result);
      });
      const tx = db.transaction(table, 'readwrite');
      const store = tx.objectStore(table);
      const maintenant = new Date().toISOString();
      for (let i = 0; i < nombre; i++) {
        store.put({
          id: `bench-${table}-${i}`,
          op_uuid: `op-${i}`,
          version_enregistrement: 1,
          cree_le: maintenant,
          modifie_le: maintenant,
          est_exemple: false,
          est_formation: i % 1000 === 0,
          libelle: `Enregistrement ${i}`,
          montant: i,
        });
      }
      await new Promise((ok) => (tx.oncomplete = ok));
      db.close();
    },
    { nom: NOM_BASE, table, nombre },
  );
}

describe('application shell', () => {
  const suite = serveurEtChromium({ serveur: servirDist, chromium: { args: ['--host-resolver-rules=MAP talmeo.lan 127.0.0.1'] } });

  it('prints sign-in and start-up figures', async () => {
    const { serveur, navigateur } = suite;
    const lignes: string[] = [];
    for (const [nom, url] of [
      ['WebCrypto (127.0.0.1)', serveur.url],
      ['Worker (http://talmeo.lan)', `http://talmeo.lan:${serveur.port}/`],
    ] as const) {
      const page = await navigateur.contexte.newPage();
      await page.goto(url);
      await page.evaluate(async (base) => {
        await new Promise((ok) => {
          const r = indexedDB.deleteDatabase(base);
          r.onsuccess = r.onerror = r.onblocked = ok;
        });
        localStorage.clear();
        sessionStorage.clear();
      }, NOM_BASE);
      await page.goto(url);
      await page.getByLabel('Code PIN personnel (6 chiffres) *').fill(PIN_PROPRIETAIRE);
      const creation = await mesurer(page, () => page.getByRole('button', { name: 'Créer le compte et démarrer' }).click());
      const essais: { ms: number; ecartMaxMs: number }[] = [];
      for (let i = 0; i < 3; i++) {
        await verrouiller(page);
        essais.push(await mesurer(page, () => seConnecter(page, 'proprietaire', PIN_PROPRIETAIRE)));
      }
      essais.sort((a, b) => a.ms - b.ms);
      lignes.push(
        `${nom}: assistant → tableau de bord ${creation.ms} ms (écart max entre images ${creation.ecartMaxMs} ms); ` +
          `PIN → tableau de bord médiane ${essais[1].ms} ms (écart max ${Math.max(...essais.map((e) => e.ecartMaxMs))} ms)`,
      );
      await page.close();
    }

    const page = await navigateur.contexte.newPage();
    await page.goto(serveur.url);
    await page.getByRole('heading', { name: TITRE }).or(page.getByLabel('Compte *')).first().waitFor();
    if (await page.getByLabel('Compte *').count()) await seConnecter(page, 'proprietaire', PIN_PROPRIETAIRE);
    await page.getByRole('heading', { name: TITRE }).waitFor();
    await remplir(page, 'ventes_comptoir', 50_000);
    await remplir(page, 'stock_medicaments', 5_000);
    const demarrages: number[] = [];
    for (let i = 0; i < 3; i++) {
      const debut = Date.now();
      await page.reload();
      await expect.poll(() => page.getByTestId('total-enregistrements').textContent(), { timeout: 60_000 }).toBe('54945');
      demarrages.push(Date.now() - debut);
    }
    demarrages.sort((a, b) => a - b);
    lignes.push(`Rechargement → tableau de bord compté (50 000 ventes + 5 000 lots) : médiane ${demarrages[1]} ms`);
    console.log(`\n${lignes.join('\n')}\n`);
  });
});
