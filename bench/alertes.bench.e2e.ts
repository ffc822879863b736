// Benchmark of the dashboard's "À surveiller aujourd'hui" computation in
// Chromium: the pure computation over 50 000 records (a pharmacy's mix, then
// 50 000 stock lots alone), and the whole panel work from the database (three
// tables read from IndexedDB, then computed). Prints medians; asserts nothing
// about time. Run by hand:
//   TALMEO_BENCH=1 npx vitest run --config vitest.e2e.config.ts bench/alertes.bench.e2e.ts

import { describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { pageSurServeurDev } from './outils';

const TOTAL = 50_000;

/** Runs a script in the page with the engine as `m`; `generer` builds records in memory. */
async function dansLaPage<T>(page: Page, corps: string): Promise<T> {
  return (await page.evaluate(`(async () => {
    const m = await import('/engine/index.ts');
    const mediane = (t) => { const s = [...t].sort((a, b) => a - b); return s[Math.floor(s.length / 2)]; };
    const chrono = (n, travail) => { const t = []; for (let i = 0; i < n; i++) { const d = performance.now(); travail(); t.push(performance.now() - d); } return Math.round(mediane(t) * 10) / 10; };
    const aujourdhui = new Date();
    const date = (decalage) => { const d = new Date(aujourdhui); d.setDate(d.getDate() + decalage); return String(d.getDate()).padStart(2, '0') + '/' + String(d.getMonth() + 1).padStart(2, '0') + '/' + d.getFullYear(); };
    const commun = (id) => ({ id, op_uuid: 'op-' + id, version_enregistrement: 1, cree_le: '2026-01-01T00:00:00.000Z', modifie_le: '2026-01-01T00:00:00.000Z', est_exemple: false, est_formation: false });
    const generer = {
      // Lots spread from a year ago to three years ahead; some without stock, some with a mistyped date.
      lots: (n) => Array.from({ length: n }, (_, i) => ({ ...commun('lot-' + i), code_produit: 'MED-' + (i % Math.max(1, Math.floor(n / 4))),
        numero_lot: 'LOT-' + i, designation_med: 'Médicament ' + i, date_peremption: i % 97 === 0 ? '31/02/2027' : date((i * 7919) % 1460 - 365),
        quantite_stock: i % 11 === 0 ? 0 : (i * 31) % 120, seuil_alerte: 10, prix_unitaire: 500 + (i * 37) % 9000,
        valeur_stock: ((i * 31) % 120) * (500 + (i * 37) % 9000), statut: 'Disponible' })),
      ventes: (n, patients) => Array.from({ length: n }, (_, i) => ({ ...commun('vente-' + i), numero_vente: 'VTE-' + i,
        nom_client: i % 3 === 0 ? 'Patient ' + (i % patients) + ' (Mutuelle 80 %)' : 'Client comptoir ' + i, quantite: 1 + (i % 5),
        prix_unitaire: 1200, montant_total: 1200 * (1 + (i % 5)), montant_verse: 1200, reste_a_payer: 1200 * (i % 5),
        statut: ['Encaissé', 'Partiel / Mutuelle', 'Crédit autorisé', 'Annulé'][i % 4] })),
      patients: (n) => Array.from({ length: n }, (_, i) => ({ ...commun('pat-' + i), nom_patient: 'Patient ' + i, organisme_mutuelle: 'Mutuelle ' + (i % 12) })),
    };
    ${corps}
  })()`)) as T;
}

describe(`dashboard alerts with ${TOTAL} records`, () => {
  const banc = pageSurServeurDev();

  it('prints the figures', async () => {
    const { page } = banc;
    const calcul = await dansLaPage<Record<string, number | string>>(
      page,
      `
      const r = {};
      // A pharmacy's mix: 5 000 lots, 40 000 sales, 5 000 patients.
      const melange = { stock_medicaments: generer.lots(5000), ventes_comptoir: generer.ventes(40000, 5000), suivi_patients: generer.patients(5000) };
      let a;
      a = m.alertesOfficine(melange, false); // first run: compiles the code paths
      r.melange50000 = chrono(7, () => { a = m.alertesOfficine(melange, false); });
      r.lignesMelange = a.lignes.map((l) => l.genre + ':' + l.nombre).join(' ');
      const lots = { stock_medicaments: generer.lots(${TOTAL}) };
      a = m.alertesOfficine(lots, false);
      r.lots50000 = chrono(7, () => { a = m.alertesOfficine(lots, false); });
      r.lignesLots = a.lignes.map((l) => l.genre + ':' + l.nombre).join(' ');
      const ventes = { ventes_comptoir: generer.ventes(${TOTAL}, 5000), suivi_patients: generer.patients(5000) };
      r.ventes50000 = chrono(7, () => { a = m.alertesOfficine(ventes, false); });
      r.filtreModuleLots50000 = chrono(7, () => m.idsAlerte('perimes', lots.stock_medicaments));
      return r;
      `,
    );

    // The whole panel work on the mix stored in IndexedDB: read the three tables, then compute.
    const depuisBase = await dansLaPage<Record<string, number | string>>(
      page,
      `
      const cache = await import('/ui/commun/cacheFiches.ts');
      const store = await m.ouvrirRecordStore();
      const db = await new Promise((ok, ko) => { const r = indexedDB.open(m.NOM_BASE); r.onsuccess = () => ok(r.result); r.onerror = () => ko(r.error); });
      const tables = { stock_medicaments: generer.lots(5000), ventes_comptoir: generer.ventes(40000, 5000), suivi_patients: generer.patients(5000) };
      for (const [table, fiches] of Object.entries(tables)) {
        await new Promise((ok, ko) => { const tx = db.transaction(table, 'readwrite'); for (const f of fiches) tx.objectStore(table).put(f); tx.oncomplete = ok; tx.onerror = () => ko(tx.error); });
      }
      db.close();
      const panneau = async () => {
        const lues = {};
        for (const t of Object.keys(tables)) lues[t] = await cache.lireFichesModule(store, t, false);
        return m.alertesOfficine(lues, false);
      };
      let t0 = performance.now();
      const a = await panneau();
      const premiere = performance.now() - t0;
      t0 = performance.now();
      await panneau();
      const suivante = performance.now() - t0;
      store.fermer();
      return { premiereLectureEtCalcul: Math.round(premiere), avecTablesEnCache: Math.round(suivante), lignes: a.lignes.length };
      `,
    );
    console.log(
      [
        `Calcul seul, 50 000 fiches (5 000 lots, 40 000 ventes, 5 000 patients) : ${calcul.melange50000} ms (médiane de 7) → ${calcul.lignesMelange}`,
        `Calcul seul, 50 000 lots : ${calcul.lots50000} ms → ${calcul.lignesLots}`,
        `Calcul seul, 50 000 ventes et 5 000 patients : ${calcul.ventes50000} ms`,
        `Filtre d'alerte de l'espace module, 50 000 lots : ${calcul.filtreModuleLots50000} ms`,
        `Panneau depuis IndexedDB (lecture des 3 tables + calcul), 50 000 fiches : ${depuisBase.premiereLectureEtCalcul} ms ; tables déjà en cache : ${depuisBase.avecTablesEnCache} ms`,
      ].join('\n'),
    );
    expect(depuisBase.lignes).toBeGreaterThan(0);
  }, 300_000);
});
