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

/** Records shown before the whole table is read, and records per read slice. */
export const PREMIERE_PAGE = 100;
export const TRANCHE_LECTURE = 2500;

/** What a caller hears while a table is read: the newest records first, then the progress. */
export interface SuiviLecture {
  /** The newest created records of the mode, newest change first, as soon as they are read. */
  premieres(fiches: Fiche[]): void;
  /** Records read so far out of the table's count (both modes). */
  progression(lues: number, total: number): void;
}

/** Newest change first (comparison of the stored texts). */
export function parModification(fiches: Fiche[]): Fiche[] {
  return fiches.sort((a, b) => (a.modifie_le < b.modifie_le ? 1 : a.modifie_le > b.modifie_le ? -1 : 0));
}

/**
 * Records of a table whose `est_formation` equals the training flag, newest
 * change first. Reads the table only when it may have changed; then, when
 * `suivi` is given and the table holds more than a first page, its newest
 * records come first and the table is read in slices (the page keeps
 * painting), else in one request.
 */
export async function lireFichesModule(store: RecordStore, table: string, formation: boolean, suivi?: SuiviLecture): Promise<Fiche[]> {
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
  let toutes: Fiche[];
  // A table no larger than the first page is read in one go: there is nothing to show sooner.
  if (suivi && nombre > PREMIERE_PAGE) {
    suivi.premieres(parModification(await store.lireFichesRecentes(table, PREMIERE_PAGE, formation)));
    toutes = await store.lireTableParTranches(table, TRANCHE_LECTURE, (lues, total) => suivi.progression(lues, total));
  } else {
    toutes = await store.lireTable<Fiche>(table);
  }
  const fiches = parModification(toutes.filter((f) => (f.est_formation === true) === formation));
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
