// Records of the module tables kept in memory between visits, so that coming
// back to a list does not read its table again. An entry is trusted while
// the table's record count and the tip of the audit journal are unchanged
// and the engine reported no change of its table (every write, import,
// restore and pulled change is reported, journalled or not). A read under
// way is shared: the dashboard's alerts and the list opened meanwhile wait
// for the same read instead of reading a large table twice at once.

import type { Fiche, RecordStore } from '../../engine/index';

interface Entree {
  fiches: Fiche[];
  nombre: number;
  tipJournal: string;
}

/** A read of a table under way, with whoever follows its progress. */
interface Lecture {
  tipJournal: string;
  promesse: Promise<Fiche[]>;
  ecouteurs: Set<(lues: number, total: number) => void>;
}

interface Caches {
  entrees: Map<string, Entree>;
  lectures: Map<string, Lecture>;
}

const caches = new WeakMap<RecordStore, Caches>();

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

function cachesDe(store: RecordStore): Caches {
  let c = caches.get(store);
  if (!c) {
    c = { entrees: new Map(), lectures: new Map() };
    caches.set(store, c);
    store.abonner(({ table }) => invaliderFiches(store, table));
  }
  return c;
}

/**
 * Starts reading a table for one mode: in slices when it may be larger than
 * a first page (the page keeps painting, the progress is heard), else in one
 * request. The result is kept, with the table's count, unless the table was
 * reported changed meanwhile.
 */
function lancerLecture(store: RecordStore, c: Caches, table: string, formation: boolean, enTranches: boolean, tip: string): Lecture {
  const k = cle(table, formation);
  const ecouteurs = new Set<(lues: number, total: number) => void>();
  const lecture: Lecture = { tipJournal: tip, ecouteurs, promesse: Promise.resolve([]) };
  lecture.promesse = (async () => {
    try {
      const toutes = enTranches
        ? await store.lireTableParTranches(table, TRANCHE_LECTURE, (lues, total) => {
            for (const e of ecouteurs) e(lues, total);
          })
        : await store.lireTable<Fiche>(table);
      const fiches = parModification(toutes.filter((f) => (f.est_formation === true) === formation));
      if (c.lectures.get(k) === lecture) c.entrees.set(k, { fiches, nombre: toutes.length, tipJournal: tip });
      return fiches;
    } finally {
      if (c.lectures.get(k) === lecture) c.lectures.delete(k);
    }
  })();
  c.lectures.set(k, lecture);
  return lecture;
}

/**
 * Records of a table whose `est_formation` equals the training flag, newest
 * change first. Reads the table only when it may have changed, and joins a
 * read of the same state already under way. When `suivi` is given and the
 * mode has at least a first page of records, its newest records come first
 * (read through the creation-date index before the whole table) and the
 * progress of the whole read follows.
 */
export async function lireFichesModule(store: RecordStore, table: string, formation: boolean, suivi?: SuiviLecture): Promise<Fiche[]> {
  const c = cachesDe(store);
  const k = cle(table, formation);
  // A list that may have to read the table asks for its newest records at once, beside the
  // checks (counting tens of thousands of records takes a while); unused when the cache holds.
  const connue = c.entrees.get(k);
  const recentes = suivi && !connue ? store.lireFichesRecentes(table, PREMIERE_PAGE, formation) : null;
  recentes?.catch(() => undefined);
  // The count only checks a kept entry: a table read anew gives its count itself.
  const [nombre, tip] = await Promise.all([connue ? store.compterFiches(table) : -1, tipJournal(store)]);
  if (connue && connue.nombre === nombre && connue.tipJournal === tip) return connue.fiches;
  const enCours = c.lectures.get(k);
  const commune = enCours && enCours.tipJournal === tip ? enCours : null;
  const premieres = async () => parModification(await (recentes ?? store.lireFichesRecentes(table, PREMIERE_PAGE, formation)));
  let progressive = false;
  if (suivi && !commune) {
    // The newest records before the whole table is asked for: its slices would come first otherwise.
    // A mode with fewer records than a first page has nothing to show sooner: read in one go.
    const page = await premieres();
    progressive = page.length >= PREMIERE_PAGE;
    if (progressive) suivi.premieres(page);
  } else if (suivi) {
    progressive = true;
  }
  // In slices unless the table is known to be small (a table read anew has no count yet).
  const lecture = commune ?? lancerLecture(store, c, table, formation, progressive || nombre < 0 || nombre > PREMIERE_PAGE, tip);
  if (!progressive || !suivi) return lecture.promesse;
  lecture.ecouteurs.add(suivi.progression);
  try {
    if (commune) suivi.premieres(await premieres());
    return await lecture.promesse;
  } finally {
    lecture.ecouteurs.delete(suivi.progression);
  }
}

/** Forgets the cached records of a table (both modes), or of every table, and any read of them under way. */
export function invaliderFiches(store: RecordStore, table?: string): void {
  const c = caches.get(store);
  if (!c) return;
  if (table === undefined) {
    c.entrees.clear();
    c.lectures.clear();
    return;
  }
  for (const k of [cle(table, false), cle(table, true)]) {
    c.entrees.delete(k);
    c.lectures.delete(k);
  }
}
