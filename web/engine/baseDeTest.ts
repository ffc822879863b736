// Test support: a RecordStore over a fresh in-memory IndexedDB (fake-indexeddb)
// with a controllable clock and UUID source. Imported by unit tests only.

import 'fake-indexeddb/auto';
import { IDBFactory } from 'fake-indexeddb';
import { afterEach, vi } from 'vitest';
import { ouvrirBase, type Base } from './base';
import { nouvelUuid } from './identifiants';
import { RecordStore } from './recordStore';

export interface StoreDeTest {
  store: RecordStore;
  /** A second, raw connection to the same database (to inspect or tamper). */
  brut: () => Promise<Base>;
  /** Sets the time the store reads; it stays fixed until changed. */
  regler: (iso: string) => void;
  /** Makes the next UUIDs come from this list before random ones. */
  prochainsUuid: string[];
  /** The in-memory IndexedDB factory behind the store. */
  fabrique: IDBFactory;
}

export async function ouvrirStoreDeTest(debut = '2026-11-28T09:15:02.417Z'): Promise<StoreDeTest> {
  const fabrique = new IDBFactory();
  let maintenant = new Date(debut);
  const prochainsUuid: string[] = [];
  const store = await RecordStore.ouvrir({
    fabrique,
    horloge: () => new Date(maintenant.getTime()),
    uuid: () => prochainsUuid.shift() ?? nouvelUuid(),
  });
  return {
    store,
    brut: () => ouvrirBase(fabrique),
    regler: (iso) => {
      maintenant = new Date(iso);
    },
    prochainsUuid,
    fabrique,
  };
}

/**
 * For a test file: opens test stores at `debut`, and after each test closes
 * every store opened and restores spied functions. Call at the file's top level.
 */
export function storesDeTest(debut: string): () => Promise<StoreDeTest> {
  let ouverts: StoreDeTest[] = [];
  afterEach(() => {
    for (const s of ouverts) s.store.fermer();
    ouverts = [];
    vi.restoreAllMocks();
  });
  return async () => {
    const s = await ouvrirStoreDeTest(debut);
    ouverts.push(s);
    return s;
  };
}
