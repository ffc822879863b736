// Sync package benchmark in real Chromium (IndexedDB on disk): export of a
// device holding 50 000 records (40 000 sales, 10 000 stock lots; reading,
// JSON with indentation, UTF-8, base64 handed to the file writer), import of
// that package on a second, empty device (50 000 additions), then the same
// package imported again (50 000 records compared, nothing written). Prints
// figures; asserts nothing about time. Run by hand:
//   TALMEO_BENCH=1 npx vitest run --config vitest.e2e.config.ts bench/paquet.bench.e2e.ts

import { afterAll, beforeAll, describe, it } from 'vitest';
import type { Page } from 'playwright-core';
import { lancerChromium, type Navigateur } from '../e2e/support/navigateur';
import { demarrerServeurDev, type Serveur } from '../e2e/support/serveurs';
import { profiler, suivreImages } from './outils';

const VENTES = 40_000;
const LOTS = 10_000;

describe('sync package benchmark', () => {
  let serveur: Serveur;
  let emetteur: Navigateur;
  let recepteur: Navigateur;
  let pageA: Page;
  let pageB: Page;

  beforeAll(async () => {
    serveur = await demarrerServeurDev();
    emetteur = await lancerChromium();
    recepteur = await lancerChromium();
    pageA = await emetteur.contexte.newPage();
    pageB = await recepteur.contexte.newPage();
    await pageA.goto(`${serveur.url}favicon.svg`);
    await pageB.goto(`${serveur.url}favicon.svg`);
  });
  afterAll(async () => {
    await emetteur?.fermer();
    await recepteur?.fermer();
    await serveur?.fermer();
  });

  it('prints the figures', { timeout: 400_000 }, async () => {
    const exporte = (await pageA.evaluate(`(async () => {
      const m = await import('/engine/index.ts');
      const store = await m.ouvrirRecordStore();
      const maintenant = new Date().toISOString();
      const fiche = (module, ex, id, extra) => ({ ...m.calculerChamps(module, { ...ex, ...extra }), id, op_uuid: 'op-' + id,
        version_enregistrement: 1, cree_le: maintenant, modifie_le: maintenant, est_exemple: false, est_formation: false });
      const ventes = [];
      for (let i = 0; i < ${VENTES}; i++) ventes.push(fiche(m.moduleVentes, m.moduleVentes.exemples[i % 3], 'v-' + i, { numero_vente: 'VTE-' + i }));
      const lots = [];
      for (let i = 0; i < ${LOTS}; i++) lots.push(fiche(m.moduleStock, m.moduleStock.exemples[i % 3], 'l-' + i, { numero_lot: 'L-' + i }));
      // Seeded as another device's records: stored as they are, without journal entries.
      const tels = (liste) => liste.map((valeurs) => ({ valeurs, lu: null }));
      const options = { utilisateur: 'banc', journal: false, copie: true, controle: 'types' };
      await store.ecrireLot('ventes_comptoir', tels(ventes), options);
      await store.ecrireLot('stock_medicaments', tels(lots), options);
      await store.supprimerFiches('caisse_pharmacie', Array.from({ length: 500 }, (_, i) => 'c-' + i), 'awa');

      let contenu = '';
      const durees = [];
      for (let k = 0; k < 3; k++) {
        const t0 = performance.now();
        await m.exporterPaquet(store, async (_n, _t, c) => { contenu = c; return { ok: true, message: '' }; });
        durees.push(performance.now() - t0);
      }
      store.fermer();
      durees.sort((a, b) => a - b);
      return { exportMedianeMs: Math.round(durees[1]), exportMinMs: Math.round(durees[0]), base64: contenu };
    })()`)) as { exportMedianeMs: number; exportMinMs: number; base64: string };

    const texte = Buffer.from(exporte.base64, 'base64').toString('utf8');
    // The file as a user picks it: made before the frames are watched (encoding 42 MB of text
    // into a Blob is the benchmark's own work), with the engine already loaded.
    await pageB.evaluate((t) => {
      (window as unknown as { paquet: Blob }).paquet = new Blob([t]);
    }, texte);
    await pageB.evaluate(`import('/engine/index.ts').then(() => true)`);
    // First import on the empty device, its longest frame gap, and its CPU profile on demand.
    await pageB.bringToFront();
    const ecartMax = await suivreImages(pageB);
    const premier = (await profiler(pageB, 'import du paquet sur appareil vide', () =>
      pageB.evaluate(`(async () => {
        const m = await import('/engine/index.ts');
        const store = await m.ouvrirRecordStore();
        const conflits = [];
        const etapes = [];
        window.options = { store, utilisateur: 'ines', ajouterConflits: async (c) => { conflits.push(...c); return true; }, progression: (f) => etapes.push([f, performance.now()]) };
        const t0 = performance.now();
        const premier = await m.importerPaquet(window.paquet, window.options);
        const fin = performance.now();
        window.options.progression = undefined;
        const rel = (t) => Math.round(t - t0);
        return { importVideMs: Math.round(fin - t0), message1: premier.message, etapesMs: etapes.filter((e, i) => i % 20 === 0 || i === etapes.length - 1).map(([f, t]) => f + '@' + rel(t)).join(' '), finEcartMs: rel(window.__finEcart) };
      })()`),
    )) as Record<string, unknown>;
    const ecartMaxImportVideMs = await ecartMax();
    const r = (await pageB.evaluate(
      `(async () => {
        const m = await import('/engine/index.ts');
        const { store } = window.options;
        const t0 = performance.now();
        const second = await m.importerPaquet(window.paquet, window.options);
        const importIdentiqueMs = performance.now() - t0;
        const total = (await store.compterFiches('ventes_comptoir')) + (await store.compterFiches('stock_medicaments'));
        store.fermer();
        return { importIdentiqueMs: Math.round(importIdentiqueMs), message2: second.message, fichesApres: total };
      })()`,
    )) as Record<string, unknown>;
    Object.assign(r, premier, { ecartMaxImportVideMs });

    console.log(
      `Paquet ${VENTES + LOTS} fiches :`,
      JSON.stringify({ exportMedianeMs: exporte.exportMedianeMs, exportMinMs: exporte.exportMinMs, tailleOctets: Buffer.byteLength(texte), ...r }, null, 2),
    );
  });
});
