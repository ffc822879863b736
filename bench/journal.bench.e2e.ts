// Journal verification benchmark in real Chromium (IndexedDB on disk): a valid
// chain of 100 000 entries, then the full verification (median of three, and
// the longest gap between two frames while it runs), with the cost of its
// parts measured apart: reading the table in primary-key batches, hashing
// every entry's fields, and one plain getAll of the whole table. Prints
// figures; asserts nothing about time. Run by hand:
//   TALMEO_BENCH=1 npx vitest run --config vitest.e2e.config.ts bench/journal.bench.e2e.ts
// (TALMEO_BENCH_PROFIL=1 also prints a CPU profile of one verification.)

import { describe, it } from 'vitest';
import { pageSurServeurDev, profiler, suivreImages } from './outils';

const ENTREES = 100_000;

describe('journal verification benchmark', () => {
  const banc = pageSurServeurDev();

  it('prints the figures', async () => {
    const { page } = banc;
    const amorcageMs = await page.evaluate(`(async () => {
      const m = await import('/engine/index.ts');
      const base = await import('/engine/base.ts');
      const journal = await import('/engine/journal.ts');
      const db = await base.ouvrirBase();
      const t0 = performance.now();
      let precedent = journal.HASH_INITIAL;
      const debut = Date.parse('2026-01-01T00:00:00.000Z');
      for (let lot = 0; lot < ${ENTREES}; lot += 10000) {
        const tx = db.transaction('journal', 'readwrite');
        for (let i = lot; i < lot + 10000; i++) {
          const horodatage = new Date(debut + i * 50).toISOString();
          const e = { id: m.nouvelUuid(), horodatage, utilisateur: 'awa', action: 'MODIFICATION',
            cible: 'ventes_comptoir:' + m.nouvelUuid(), details: 'version=2', hash_precedent: precedent, ordre: i + 1 };
          e.hash_courant = journal.empreinteJournal(precedent, horodatage, e.utilisateur, e.action, e.cible, e.details);
          precedent = e.hash_courant;
          tx.store.add(e);
        }
        await tx.done;
      }
      db.close();
      return Math.round(performance.now() - t0);
    })()`);

    const verifier = `(async () => {
      const m = await import('/engine/index.ts');
      const store = await m.ouvrirRecordStore();
      const t0 = performance.now();
      const r = await store.verifierJournal();
      const ms = performance.now() - t0;
      store.fermer();
      return { ms: Math.round(ms), r: JSON.stringify(r) };
    })()`;
    await page.evaluate(verifier); // warm-up: modules compiled, table cached
    const mesures: { ms: number; r: string; ecartMaxMs: number }[] = [];
    for (let k = 0; k < 3; k++) {
      const ecart = await suivreImages(page);
      const v = (await page.evaluate(verifier)) as { ms: number; r: string };
      mesures.push({ ...v, ecartMaxMs: await ecart() });
    }
    await profiler(page, 'verifierJournal', () => page.evaluate(verifier));

    const parties = await page.evaluate(`(async () => {
      const base = await import('/engine/base.ts');
      const journal = await import('/engine/journal.ts');
      const db = await base.ouvrirBase();
      // Reading in primary-key batches of 10 000, one after the other.
      let t0 = performance.now();
      const tx = db.transaction('journal', 'readonly');
      const entrees = [];
      let lot = await tx.store.getAll(null, 10000);
      for (;;) {
        entrees.push(...lot);
        if (lot.length < 10000) break;
        lot = await tx.store.getAll(IDBKeyRange.lowerBound(lot[lot.length - 1].id, true), 10000);
      }
      await tx.done;
      const lectureLotsMs = performance.now() - t0;
      t0 = performance.now();
      const tout = await db.getAll('journal');
      const getAllMs = performance.now() - t0;
      t0 = performance.now();
      let justes = 0;
      for (const e of entrees) {
        if (journal.empreinteJournal(e.hash_precedent, e.horodatage, e.utilisateur, e.action, e.cible, e.details) === e.hash_courant) justes++;
      }
      const hachageMs = performance.now() - t0;
      db.close();
      return { lectureLotsMs: Math.round(lectureLotsMs), getAllToutMs: Math.round(getAllMs), hachageMs: Math.round(hachageMs),
        entrees: entrees.length, lues: tout.length, justes };
    })()`);

    const tri = [...mesures].sort((a, b) => a.ms - b.ms);
    console.log(
      `Journal de ${ENTREES} entrées (amorçage ${amorcageMs} ms) : vérification médiane ${tri[1].ms} ms ` +
        `[${mesures.map((x) => x.ms).join(', ')}], écart max entre images ${Math.max(...mesures.map((x) => x.ecartMaxMs))} ms, ` +
        `résultat ${tri[1].r}; parties : ${JSON.stringify(parties)}`,
    );
  });
});
