// IndexedDB's own write cost in real Chromium (on disk), measured with bare
// loops and no engine code: 50 000 sales-shaped records put in one
// transaction into a table with 0 to 7 secondary indexes (the sales table
// has 7: cree_le, est_exemple, est_formation and its first four list
// columns; the two flags are booleans, which are not valid keys and add no
// index entries), each request either left alone or awaited through a
// promise of its own (as idb does), and 10 000 journal-shaped entries (4 indexes). This is the
// floor under every bulk write (CSV import, sync package, restore). Prints
// figures; asserts nothing about time. Run by hand:
//   TALMEO_BENCH=1 npx vitest run --config vitest.e2e.config.ts bench/indexeddb.bench.e2e.ts

import { describe, it } from 'vitest';
import { pageSurServeurDev } from './outils';

describe('IndexedDB write cost benchmark', () => {
  const banc = pageSurServeurDev();

  it('prints the figures', async () => {
    const r = await banc.page.evaluate(`(async () => {
      const N = 50000;
      const fiche = (i) => ({ id: 'vente-' + i, op_uuid: 'op-' + i, op_uuid_base: '', version_enregistrement: 1,
        cree_le: '2026-11-28T09:15:02.417Z', modifie_le: '2026-11-28T09:15:02.417Z', est_exemple: false, est_formation: false,
        numero_vente: 'VTE-' + String(i).padStart(6, '0'), date_vente: '28/11/2026', code_produit: 'MED-' + (i % 500),
        nom_client: 'Client ' + (i % 3000), quantite: 1 + (i % 4), prix_unitaire: 1500, montant_total: 1500 * (1 + (i % 4)),
        montant_verse: 1500 * (1 + (i % 4)), monnaie_rendue: 0, statut: 'Encaissé', mode_paiement: 'Espèces', observations: '' });
      const fiches = Array.from({ length: N }, (_, i) => fiche(i));
      const INDEX = ['cree_le', 'est_exemple', 'est_formation', 'numero_vente', 'date_vente', 'code_produit', 'nom_client'];
      const ouvrir = (nom, index) => new Promise((ok, ko) => {
        const req = indexedDB.open(nom, 1);
        req.onupgradeneeded = () => { const s = req.result.createObjectStore('t', { keyPath: 'id' }); for (const i of index) s.createIndex(i, i); };
        req.onsuccess = () => ok(req.result);
        req.onerror = () => ko(req.error);
      });
      const fin = (tx) => new Promise((ok, ko) => { tx.oncomplete = ok; tx.onerror = () => ko(tx.error); tx.onabort = () => ko(tx.error); });
      const resultats = {};
      for (const n of [0, 1, 3, 5, 7]) {
        const db = await ouvrir('banc_index_' + n, INDEX.slice(0, n));
        const t0 = performance.now();
        const tx = db.transaction('t', 'readwrite');
        const s = tx.objectStore('t');
        for (const f of fiches) s.put(f);
        await fin(tx);
        resultats['index' + n + 'Ms'] = Math.round(performance.now() - t0);
        db.close();
      }
      {
        const db = await ouvrir('banc_index_promesses', INDEX);
        const t0 = performance.now();
        const tx = db.transaction('t', 'readwrite');
        const s = tx.objectStore('t');
        await Promise.all(fiches.map((f) => new Promise((ok, ko) => { const r = s.put(f); r.addEventListener('success', () => ok(r.result)); r.addEventListener('error', () => ko(r.error)); })));
        await fin(tx);
        resultats.index7PromesseParRequeteMs = Math.round(performance.now() - t0);
        db.close();
      }
      {
        const db = await ouvrir('banc_index_clone', []);
        const t0 = performance.now();
        for (const f of fiches) structuredClone(f);
        resultats.structuredCloneSeulMs = Math.round(performance.now() - t0);
        db.close();
      }
      {
        const req = indexedDB.open('banc_journal', 1);
        req.onupgradeneeded = () => { const s = req.result.createObjectStore('journal', { keyPath: 'id' });
          for (const i of ['horodatage', 'action', 'cible']) s.createIndex(i, i); s.createIndex('horodatage_ordre', ['horodatage', 'ordre']); };
        const db = await new Promise((ok) => { req.onsuccess = () => ok(req.result); });
        const t0 = performance.now();
        const tx = db.transaction('journal', 'readwrite');
        const s = tx.objectStore('journal');
        for (let i = 0; i < 10000; i++) s.add({ id: crypto.randomUUID(), horodatage: '2026-11-28T09:15:02.417Z', utilisateur: 'awa', action: 'CREATION',
          cible: 'ventes_comptoir:' + crypto.randomUUID(), details: 'version=1', hash_precedent: 'a'.repeat(64), hash_courant: 'b'.repeat(64), ordre: i + 1 });
        await fin(tx);
        resultats.journal10000Index4Ms = Math.round(performance.now() - t0);
        db.close();
      }
      // 10 000 sales (7 indexes) and their 10 000 journal entries (4 indexes) in one
      // transaction: all sales then all entries, or 500 of each in turn.
      for (const alterne of [false, true]) {
        const req = indexedDB.open('banc_lot_' + alterne, 1);
        req.onupgradeneeded = () => {
          const v = req.result.createObjectStore('ventes', { keyPath: 'id' }); for (const i of INDEX) v.createIndex(i, i);
          const j = req.result.createObjectStore('journal', { keyPath: 'id' });
          for (const i of ['horodatage', 'action', 'cible']) j.createIndex(i, i); j.createIndex('horodatage_ordre', ['horodatage', 'ordre']); };
        const db = await new Promise((ok) => { req.onsuccess = () => ok(req.result); });
        const entree = (i) => ({ id: crypto.randomUUID(), horodatage: '2026-11-28T09:15:02.417Z', utilisateur: 'awa', action: 'CREATION',
          cible: 'ventes:vente-' + i, details: 'version=1', hash_precedent: 'a'.repeat(64), hash_courant: 'b'.repeat(64), ordre: i + 1 });
        const t0 = performance.now();
        const tx = db.transaction(['ventes', 'journal'], 'readwrite');
        const v = tx.objectStore('ventes');
        const j = tx.objectStore('journal');
        const pas = alterne ? 500 : 10000;
        for (let d = 0; d < 10000; d += pas) {
          for (let i = d; i < d + pas; i++) v.put(fiches[i]);
          for (let i = d; i < d + pas; i++) j.add(entree(i));
        }
        await fin(tx);
        resultats[alterne ? 'lot10000AlterneParPas500Ms' : 'lot10000VentesPuisJournalMs'] = Math.round(performance.now() - t0);
        db.close();
      }
      return resultats;
    })()`);
    console.log('IndexedDB, 50 000 fiches « ventes » dans une transaction :', JSON.stringify(r, null, 2));
  });
});
