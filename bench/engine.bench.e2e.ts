// Record engine benchmark in real Chromium (IndexedDB on disk): upsert, group
// delete, journal verification and full table reads with 100 000 journal
// entries and 50 000 records in one module table. Prints figures; asserts
// nothing about time. Run by hand:
//   TALMEO_BENCH=1 npx vitest run --config vitest.e2e.config.ts bench/engine.bench.e2e.ts

import { describe, it } from 'vitest';
import type { Page } from 'playwright-core';
import { pageSurServeurDev } from './outils';

const ENTREES_JOURNAL = 100_000;
const FICHES = 50_000;

/** Runs a script in the page with the engine modules loaded as `m`, `base` and `journal`. */
async function dansLaPage<T>(page: Page, corps: string): Promise<T> {
  return (await page.evaluate(`(async () => {
    const m = await import('/engine/index.ts');
    const base = await import('/engine/base.ts');
    const journal = await import('/engine/journal.ts');
    const mediane = (t) => { const s = [...t].sort((a, b) => a - b); return s[Math.floor(s.length / 2)]; };
    ${corps}
  })()`)) as T;
}

describe('record engine benchmark', () => {
  const banc = pageSurServeurDev();

  it('prints the figures', async () => {
    const { page } = banc;
    const amorcage = await dansLaPage<{ journal: number; fiches: number }>(
      page,
      `
      const db = await base.ouvrirBase();
      // A valid hash chain, written in large transactions.
      let t0 = performance.now();
      let precedent = journal.HASH_INITIAL;
      const debut = Date.parse('2026-01-01T00:00:00.000Z');
      for (let lot = 0; lot < ${ENTREES_JOURNAL}; lot += 10000) {
        const tx = db.transaction('journal', 'readwrite');
        for (let i = lot; i < lot + 10000; i++) {
          const horodatage = new Date(debut + i * 50).toISOString();
          const e = { id: m.nouvelUuid(), horodatage, utilisateur: 'awa', action: 'MODIFICATION',
            cible: 'ventes_comptoir:' + i, details: 'version=2', hash_precedent: precedent, ordre: i + 1 };
          e.hash_courant = journal.empreinteJournal(precedent, horodatage, e.utilisateur, e.action, e.cible, e.details);
          precedent = e.hash_courant;
          tx.store.add(e);
        }
        await tx.done;
      }
      const tJournal = performance.now() - t0;
      t0 = performance.now();
      const module = m.moduleVentes;
      const maintenant = new Date().toISOString();
      for (let lot = 0; lot < ${FICHES}; lot += 10000) {
        const tx = db.transaction('ventes_comptoir', 'readwrite');
        for (let i = lot; i < lot + 10000; i++) {
          const ex = module.exemples[i % 3];
          const f = m.calculerChamps(module, { ...ex, numero_vente: 'VTE-' + i, quantite: (i % 7) + 1 });
          tx.store.add({ ...f, id: 'vente-' + i, op_uuid: m.nouvelUuid(), version_enregistrement: 1,
            cree_le: maintenant, modifie_le: maintenant, est_exemple: false, est_formation: false });
        }
        await tx.done;
      }
      const tFiches = performance.now() - t0;
      db.close();
      return { journal: Math.round(tJournal), fiches: Math.round(tFiches) };
      `,
    );
    console.log(`amorçage : ${ENTREES_JOURNAL} entrées de journal en ${amorcage.journal} ms, ${FICHES} fiches en ${amorcage.fiches} ms`);

    const mesures = await dansLaPage<Record<string, number | string>>(
      page,
      `
      const store = await m.ouvrirRecordStore();
      const r = {};
      const chrono = async (n, travail) => { const t = []; for (let i = 0; i < n; i++) { const d = performance.now(); await travail(i); t.push(performance.now() - d); } return Math.round(mediane(t) * 100) / 100; };
      const valeurs = { ...m.moduleVentes.exemples[0], quantite: 4, montant_total: 11200 };
      r.upsertNouvelle = await chrono(200, () => store.enregistrerFiche('ventes_comptoir', valeurs, 'awa'));
      r.upsertMiseAJour = await chrono(200, (i) => store.enregistrerFiche('ventes_comptoir', { id: 'vente-' + (i * 97), quantite: 5 }, 'awa'));
      r.suppression100 = await chrono(20, (i) => store.supprimerFiches('ventes_comptoir', Array.from({ length: 100 }, (_, k) => 'vente-' + (30000 + i * 100 + k)), 'awa'));
      r.tombstones = (await store.lireTombstones()).length;
      r.upsertMiseAJourAvec2000Tombstones = await chrono(200, (i) => store.enregistrerFiche('ventes_comptoir', { id: 'vente-' + (i * 89 + 1), quantite: 6 }, 'awa'));
      let verification;
      r.verifierJournal = await chrono(3, async () => { verification = await store.verifierJournal(); });
      r.verification = JSON.stringify(verification);
      let n = 0;
      r.lireTable = await chrono(3, async () => { n = (await store.lireTable('ventes_comptoir')).length; });
      r.fichesLues = n;
      r.journalRecent80 = await chrono(20, () => store.lireJournalRecent());
      store.fermer();
      return r;
      `,
    );
    console.log('médianes (ms) :', JSON.stringify(mesures, null, 2));
  });
});
