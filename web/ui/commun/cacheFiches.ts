// Records of the module tables kept in memory between visits, so that coming
// back to a list does not read its table again. An entry is trusted while
// the table's record count and the tip of the audit journal are unchanged
// and the engine reported no change of its table (every write, import,
// restore and pulled change is reported, journalled or not).

import type { Fiche, RecordStore } from '../../engine/index';

interface Entree {
  fiches: Fiche[];
  nombre: number;
  tipJournal: string;
}

const caches = new WeakMap<RecordStore, Map<string, Entree>>();

function cle(table: string, formation: boolean): string {
  return `${table}|${formation ? 'formation' : 'reel'}`;
}

async function tipJournal(store: RecordStore): Promise<string> {
  const [dernier] = await store.lireJournalRecent(1);
  return dernier ? dernier.id : '';
}

/**
 * Records of a table whose `est_formation` equals the training flag, newest
 * change first. Reads the table only when it may have changed.
 */
export async function lireFichesModule(store: RecordStore, table: string, formation: boolean): Promise<Fiche[]> {
  let carte = caches.get(store);
  if (!carte) {
    carte = new Map();
    caches.set(store, carte);
    store.abonner(({ table }) => invaliderFiches(store, table));
  }
  const [nombre, tip] = await Promise.all([store.compterFiches(table), tipJournal(store)]);
  const k = cle(table, formation);
  const connue = carte.get(k);
  if (connue && connue.nombre === nombre && connue.tipJournal === tip) return connue.fiches;
  const toutes = await store.lireTable<Fiche>(table);
  const fiches = toutes.filter((f) => (f.est_formation === true) === formation);
  fiches.sort((a, b) => (a.modifie_le < b.modifie_le ? 1 : a.modifie_le > b.modifie_le ? -1 : 0));
  carte.set(k, { fiches, nombre, tipJournal: tip });
  return fiches;
}

/** Forgets the cached records of a table (both modes), or of every table. */
export function invaliderFiches(store: RecordStore, table?: string): void {
  const carte = caches.get(store);
  if (!carte) return;
  if (table === undefined) carte.clear();
  else {
    carte.delete(cle(table, false));
    carte.delete(cle(table, true));
  }
}
