// CSV exchange benchmark in real Chromium (IndexedDB on disk): export of a
// 10 000-row sales list (text, UTF-8, base64 handed to the file writer) and
// re-import of that file as 10 000 new records in one transaction with one
// journal entry each. Prints figures; asserts nothing about time. Run by hand:
//   TALMEO_BENCH=1 npx vitest run --config vitest.e2e.config.ts bench/csv.bench.e2e.ts

import { describe, it } from 'vitest';
import { pageSurServeurDev, profiler, suivreImages } from './outils';

const VENTES = 10_000;

describe('CSV benchmark', () => {
  const banc = pageSurServeurDev();

  it('prints the figures', async () => {
    const { page } = banc;
    await page.evaluate(`(async () => {
      const m = await import('/engine/index.ts');
      const store = await m.ouvrirRecordStore();
      const module = m.moduleVentes;
      // Seeding: one engine transaction, one journal entry per sale.
      const lignes = [];
      for (let i = 0; i < ${VENTES}; i++) {
        const ex = module.exemples[i % 3];
        lignes.push(m.calculerChamps(module, { ...ex, numero_vente: 'VTE-' + i, quantite: (i % 7) + 1,
          observations: i % 10 === 0 ? 'Matin ; soir\\r\\nPendant "5 jours"' : ex.observations }));
      }
      let t0 = performance.now();
      await store.creerFiches('ventes_comptoir', lignes, 'awa');
      const amorcage = performance.now() - t0;
      const fiches = await store.lireTable('ventes_comptoir');

      let contenu = '';
      const exports = [];
      for (let k = 0; k < 3; k++) {
        t0 = performance.now();
        await m.exporterCsv(module, fiches, async (_n, _t, c) => { contenu = c; return { ok: true, message: '' }; });
        exports.push(performance.now() - t0);
      }
      const octets = Uint8Array.from(atob(contenu), (c) => c.charCodeAt(0));

      t0 = performance.now();
      const lecture = m.lireCsv(module, new TextDecoder().decode(octets));
      const tLecture = performance.now() - t0;
      window.__csv = { m, store, module, octets, r: {
        amorcageMs: Math.round(amorcage),
        exportMedianeMs: Math.round(exports.sort((a, b) => a - b)[1]),
        tailleFichierOctets: octets.length,
        lectureSeuleMs: Math.round(tLecture),
        lignesLues: lecture.ok ? lecture.lignes.length : 0,
      } };
    })()`);
    // The import alone, profiled on demand (TALMEO_BENCH_PROFIL=1).
    const ecartMax = await suivreImages(page);
    await profiler(page, 'import CSV', () => page.evaluate(`(async () => {
      const { m, store, module, octets } = window.__csv;
      const t0 = performance.now();
      const resultat = await m.importerCsv(module, new Blob([octets]), {
        peutEcrire: true,
        creer: async (l) => ({ ok: true, crees: (await store.creerFiches('ventes_comptoir', l, 'awa')).length }),
      });
      window.__csv.r.importMs = Math.round(performance.now() - t0);
      window.__csv.r.message = resultat.message;
    })()`));
    const ecartImportMs = await ecartMax();
    const r = (await page.evaluate(`(async () => {
      const { store, r } = window.__csv;
      const t0 = performance.now();
      const verification = await store.verifierJournal();
      r.verificationJournalMs = Math.round(performance.now() - t0);
      r.journal = JSON.stringify(verification);
      r.fichesApres = await store.compterFiches('ventes_comptoir');
      store.fermer();
      return r;
    })()`)) as Record<string, unknown>;
    r.ecartMaxImportMs = ecartImportMs;
    console.log(`CSV ${VENTES} ventes :`, JSON.stringify(r, null, 2));
  });
});
