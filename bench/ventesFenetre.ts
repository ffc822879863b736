/** Filling the real window's database for the sharing benchmarks. */

/**
 * WebDriver script (asynchronous): stores sales [debut, fin) directly in the page's database,
 * in one transaction, then calls back with whether it committed.
 */
export const REMPLIR_VENTES = `
  const [debut, fin, fini] = arguments;
  const r = indexedDB.open('talmeo_com_talmeo_verolan');
  r.onsuccess = () => {
    const db = r.result;
    const tx = db.transaction('ventes_comptoir', 'readwrite');
    const s = tx.objectStore('ventes_comptoir');
    for (let i = debut; i < fin; i++) {
      s.put({ id: 'v-' + i, numero_vente: 'VTE-' + i, date_vente: '28/11/2026', code_produit: 'P-001', type_delivrance: 'Vente libre',
        nom_client: 'Client ' + i, prescripteur: 'Dr Mabiala', quantite: 2, prix_unitaire: 1500, montant_verse: 3000,
        version_enregistrement: 1, op_uuid: 'o-' + i, cree_le: '2026-11-28T08:00:00.000Z', modifie_le: '2026-11-28T08:00:00.000Z',
        est_exemple: false, est_formation: false });
    }
    tx.oncomplete = () => { db.close(); fini(true); };
    tx.onerror = () => { db.close(); fini(false); };
  };
  r.onerror = () => fini(false);`;
