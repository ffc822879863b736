// Main-device collaboration cycle in real Chromium (IndexedDB on disk), with
// the host's commands answered page-side: time of one cycle (pull, apply,
// publish) with nothing changed and with one pulled change, at 10 000 and
// 50 000 records, and the size of the published copy. Prints figures; asserts
// nothing about time. Run by hand:
//   TALMEO_BENCH=1 npx vitest run --config vitest.e2e.config.ts bench/collaboration.bench.e2e.ts

import { describe, it } from 'vitest';
import type { Page } from 'playwright-core';
import { pageSurServeurDev } from './outils';

const PALIERS = [10_000, 50_000];

async function dansLaPage<T>(page: Page, corps: string): Promise<T> {
  return (await page.evaluate(`(async () => {
    const m = await import('/engine/index.ts');
    const base = await import('/engine/base.ts');
    const c = await import('/collaboration/index.ts');
    const mediane = (t) => { const s = [...t].sort((a, b) => a - b); return s[Math.floor(s.length / 2)]; };
    ${corps}
  })()`)) as T;
}

describe('collaboration cycle benchmark', () => {
  const banc = pageSurServeurDev();

  it('prints the figures', async () => {
    const { page } = banc;
    let deja = 0;
    for (const total of PALIERS) {
      const mesures = await dansLaPage<Record<string, number>>(
        page,
        `
        const db = await base.ouvrirBase();
        const module = m.moduleVentes;
        const maintenant = new Date().toISOString();
        for (let lot = ${deja}; lot < ${total}; lot += 10000) {
          const tx = db.transaction('ventes_comptoir', 'readwrite');
          for (let i = lot; i < Math.min(lot + 10000, ${total}); i++) {
            const ex = module.exemples[i % 3];
            const f = m.calculerChamps(module, { ...ex, numero_vente: 'VTE-' + i, quantite: (i % 7) + 1 });
            tx.store.add({ ...f, id: 'vente-' + i, op_uuid: m.nouvelUuid(), version_enregistrement: 1,
              cree_le: maintenant, modifie_le: maintenant, est_exemple: false, est_formation: false });
          }
          await tx.done;
        }
        db.close();
        const store = await m.ouvrirRecordStore();
        await store.ajouterJournal('Patron', 'GENERATION_EXEMPLES', 'tous_modules', 'nb=${total}');
        let octets = 0;
        const pont = {
          file: [], revision: 1,
          hotePresent: () => true,
          demarrerServeurWifi: async (json) => { octets = json.length; return { actif: true, ip: '127.0.0.1', port: 47820, url_base: 'http://127.0.0.1:47820', sessions: [], revision: 2 }; },
          arreterServeurWifi: async () => ({ ok: true }),
          etatServeurWifi: async () => ({ actif: true }),
          majSnapshotWifi: async (json) => { octets = json.length; pont.revision += 1; return { ok: true, revision: pont.revision }; },
          tirerMutationsWifi: async () => { const mutations = pont.file; pont.file = []; return { mutations, sessions: [], revision: pont.revision }; },
          revoquerSessionWifi: async () => ({ ok: true }),
        };
        const ctl = new c.ControleurCollaboration({ store, pont, identite: { nom: 'TALMEO Verolan', version: '1.0.1', identifiantPaquet: 'com.talmeo.verolan' } });
        const r = {};
        let t0 = performance.now();
        await ctl.basculerPartageWifi();
        r.premierePublicationMs = Math.round(performance.now() - t0);
        r.octetsPublies = octets;
        const chrono = async (n, avant) => { const t = []; for (let i = 0; i < n; i++) { if (avant) avant(i); const d = performance.now(); await ctl.cycleCollaboration(); t.push(performance.now() - d); } return Math.round(mediane(t) * 10) / 10; };
        r.cycleSansChangementMs = await chrono(15);
        r.cycleUnChangementMs = await chrono(15, (i) => pont.file.push({ type: 'upsert', table: 'ventes_comptoir', op_uuid: 'op-${total}-' + i,
          record: { id: 'vente-' + (i * 37), quantite: 3, op_uuid: 'op-${total}-' + i }, utilisateur: 'caisse2' }));
        r.lecturesCompletes = ctl['cache'].lecturesCompletes;
        store.fermer();
        return r;
        `,
      );
      deja = total;
      console.log(`${total} fiches :`, JSON.stringify(mesures));
    }
  });
});
