import 'fake-indexeddb/auto';
import { IDBFactory } from 'fake-indexeddb';
import { describe, expect, it } from 'vitest';
import { enTransaction, INDEX_CHAINE_JOURNAL, NOM_BASE, ouvrirBase, tablesBase } from './base';
import { ajouterJournalDans, lireJournalRecentDans } from './journal';

/** Creates the database as version 1 made it, minus the journal's chain index, with one entry. */
async function creerBaseAncienne(fabrique: IDBFactory): Promise<void> {
  const requete = fabrique.open(NOM_BASE, 1);
  requete.onupgradeneeded = () => {
    for (const table of tablesBase()) {
      const store = requete.result.createObjectStore(table.nom, { keyPath: table.cle });
      for (const cle of table.index) store.createIndex(cle, cle);
    }
  };
  const db = await new Promise<IDBDatabase>((ok, ko) => {
    requete.onsuccess = () => ok(requete.result);
    requete.onerror = () => ko(requete.error);
  });
  const tx = db.transaction('journal', 'readwrite');
  tx.objectStore('journal').add({ id: 'ancienne', horodatage: '2026-01-01T00:00:00.000Z', ordre: 1, hash_courant: 'a' });
  await new Promise((ok) => (tx.oncomplete = ok));
  db.close();
}

describe('schema upgrade', () => {
  it('adds the indexes that tables made by an earlier version lack, keeping their rows', async () => {
    const fabrique = new IDBFactory();
    await creerBaseAncienne(fabrique);
    const db = await ouvrirBase(fabrique, 2);
    const tx = db.transaction(db.objectStoreNames, 'readonly');
    for (const table of tablesBase()) {
      const attendus = [...table.index, ...(table.nom === 'journal' ? [INDEX_CHAINE_JOURNAL] : [])].sort();
      expect([...tx.objectStore(table.nom).indexNames].sort(), table.nom).toEqual(attendus);
    }
    await tx.done;

    // Appending to the journal walks the chain index: it works, after the old entry.
    const contexte = { horloge: () => new Date('2026-02-01T00:00:00.000Z'), uuid: () => 'nouvelle' };
    await enTransaction(db, ['journal'], (t) => ajouterJournalDans(t, contexte, 'proprietaire', 'MAJ_PARAMETRES', 'structure', 'x'));
    expect((await lireJournalRecentDans(db)).map((e) => [e.id, e.hash_precedent])).toEqual([
      ['nouvelle', 'a'],
      ['ancienne', undefined],
    ]);
    db.close();
  });
});
