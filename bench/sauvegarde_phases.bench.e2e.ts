// Where the time of an encrypted backup of 50 000 sales goes, phase by phase,
// in real Chromium (IndexedDB on disk), each phase run on the page one after
// the other with the engine's own functions: reading the tables, encrypting
// (JSON, PBKDF2, AES-GCM), writing the container's text, the read-back check,
// base64 for the host, then on the restore side reading the container,
// deriving and decrypting, parsing, and replacing the tables (on a device
// holding the same 50 000 records, then on an empty one). The settings-screen
// figure (sauvegarde.bench.e2e.ts) runs the same work in the backup Worker.
// Prints figures; asserts nothing about time. Run by hand:
//   TALMEO_BENCH=1 npx vitest run --config vitest.e2e.config.ts bench/sauvegarde_phases.bench.e2e.ts

import { describe, it } from 'vitest';
import { pageSurServeurDev } from './outils';

const FICHES = 50_000;

describe('encrypted backup phases benchmark', () => {
  const banc = pageSurServeurDev();

  it('prints the figures', async () => {
    const r = await banc.page.evaluate(`(async () => {
      const m = await import('/engine/index.ts');
      const s = await import('/engine/sauvegarde.ts');
      const op = await import('/engine/operationsSauvegarde.ts');
      const base = await import('/engine/base.ts');
      const db = await base.ouvrirBase();
      for (let lot = 0; lot < ${FICHES}; lot += 10000) {
        const tx = db.transaction('ventes_comptoir', 'readwrite');
        for (let i = lot; i < lot + 10000; i++) tx.store.put({ id: 'vente-' + i, op_uuid: 'op-' + i, version_enregistrement: 1,
          cree_le: '2026-11-28T09:15:02.417Z', modifie_le: '2026-11-28T09:15:02.417Z', est_exemple: false, est_formation: false,
          numero_vente: 'VTE-' + String(i).padStart(6, '0'), date_vente: '28/11/2026', code_produit: 'MED-' + (i % 500),
          nom_client: 'Client ' + (i % 3000), quantite: 1 + (i % 4), prix_unitaire: 1500, montant_total: 1500 * (1 + (i % 4)),
          montant_verse: 1500 * (1 + (i % 4)), statut: 'Encaissé', mode_paiement: 'Espèces' });
        await tx.done;
      }
      db.close();
      const store = await m.ouvrirRecordStore();
      const phases = {};
      let t = performance.now();
      const top = (nom) => { const n = performance.now(); phases[nom] = Math.round(n - t); t = n; };
      const PHRASE = 'phrase de la pharmacie';
      const tables = await store.lireTablesEnsemble(m.catalogue.map((x) => x.table));
      top('export_lecture');
      const doc = s.construireDocumentExport({ nom: 'Pharmacie' }, tables, new Date().toISOString());
      const json = JSON.stringify(doc);
      top('export_json');
      const brut = await s.chiffrerOctets(doc, PHRASE);
      top('export_chiffrement_avec_json');
      const texte = s.texteConteneur(brut);
      top('export_texte_conteneur');
      const lu = s.lireTexteConteneur(texte);
      top('relecture_lecture_conteneur');
      const document = await s.dechiffrerSauvegarde(texte, PHRASE);
      top('relecture_dechiffrement_complet');
      op.apercuDocument(document);
      const b64 = op.base64Ascii(texte);
      top('export_base64');
      const fichier = new Blob([texte]);
      const texteLu = await fichier.text();
      top('restauration_lecture_fichier');
      s.lireTexteConteneur(texteLu);
      top('restauration_lecture_conteneur');
      const doc2 = await s.dechiffrerSauvegarde(texteLu, PHRASE);
      top('restauration_dechiffrement_complet');
      JSON.parse(json);
      top('json_parse_seul');
      await store.restaurerTables(doc2, 'awa');
      top('restauration_ecriture_base_pleine');
      // The same restore on an empty device.
      const db2 = await base.ouvrirBase();
      const tx2 = db2.transaction(m.catalogue.map((x) => x.table), 'readwrite');
      for (const x of m.catalogue) tx2.objectStore(x.table).clear();
      await tx2.done;
      db2.close();
      t = performance.now();
      await store.restaurerTables(doc2, 'awa');
      top('restauration_ecriture_base_vide');
      store.fermer();
      return { fichierMo: +(texte.length / 1e6).toFixed(1), jsonMo: +(json.length / 1e6).toFixed(1), base64Mo: +(b64.length / 1e6).toFixed(1), fiches: lu.donnees ? ${FICHES} : 0, phases };
    })()`);
    console.log('Phases de la sauvegarde (ms) :', JSON.stringify(r, null, 2));
  });
});
