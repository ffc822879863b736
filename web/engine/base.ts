// Schema and opening of the local database. The database factory is
// injectable so that unit tests (fake-indexeddb) and the browser run the very
// same code.

import { wrap, type IDBPDatabase, type IDBPTransaction } from 'idb';
import { IDENTIFIANT_PAQUET } from '../identite';
import { catalogue, clesIndexees } from './catalogue';

export { IDENTIFIANT_PAQUET };

/** "talmeo_" + the package identifier with every non-alphanumeric ASCII character replaced by "_". */
export const NOM_BASE = `talmeo_${IDENTIFIANT_PAQUET.replace(/[^A-Za-z0-9]/g, '_')}`;

/** 2: the stock movements caused by sales (`mouvements_stock`). */
export const VERSION_BASE = 2;

/**
 * Internal compound index of the journal: [horodatage, ordre]. `ordre` is a
 * sequence number kept beside each entry so that entries written within the
 * same millisecond are read back in the order they were appended.
 */
export const INDEX_CHAINE_JOURNAL = 'horodatage_ordre';

export interface DescriptionTable {
  nom: string;
  /** Primary key path. */
  cle: string;
  /** Secondary indexes, one per key path, named after the key. */
  index: readonly string[];
}

/** Every table of the database with its primary key and indexes. */
export function tablesBase(): DescriptionTable[] {
  return [
    { nom: 'comptes', cle: 'id', index: ['identifiant', 'role', 'actif'] },
    { nom: 'parametres', cle: 'cle', index: [] },
    { nom: 'journal', cle: 'id', index: ['horodatage', 'action', 'cible'] },
    { nom: 'meta', cle: 'cle', index: [] },
    { nom: 'formation', cle: 'id', index: ['apprenant_id', 'module_id', 'etat'] },
    ...catalogue.map((m) => ({ nom: m.table, cle: 'id', index: clesIndexees(m) })),
    { nom: 'mouvements_stock', cle: 'id', index: ['vente_id', 'lot_id', 'horodatage'] },
  ];
}

/** Indexes of a table as key paths by index name, the journal's chain index included. */
function indexDe(table: DescriptionTable): [string, string | string[]][] {
  const index: [string, string | string[]][] = table.index.map((cle) => [cle, cle]);
  if (table.nom === 'journal') index.push([INDEX_CHAINE_JOURNAL, ['horodatage', 'ordre']]);
  return index;
}

/**
 * Brings the schema up to date inside the upgrade transaction: missing tables
 * are created, and tables made by an earlier version receive the indexes they
 * lack (the journal's chain index, on which every append depends, among them).
 */
function mettreAJourSchema(db: IDBDatabase, tx: IDBTransaction): void {
  for (const table of tablesBase()) {
    const store = db.objectStoreNames.contains(table.nom)
      ? tx.objectStore(table.nom)
      : db.createObjectStore(table.nom, { keyPath: table.cle });
    for (const [nom, chemin] of indexDe(table)) {
      if (!store.indexNames.contains(nom)) store.createIndex(nom, chemin);
    }
  }
}

/** The database as the engine sees it: tables are named by text. */
export type Base = IDBPDatabase<unknown>;
export type TransactionEcriture = IDBPTransaction<unknown, string[], 'readwrite'>;

/**
 * Opens (and on first use creates) the database with the given factory, by
 * default the browser's own IndexedDB, at the given schema version (the
 * current one unless a test exercises an upgrade).
 */
export async function ouvrirBase(fabrique: IDBFactory = globalThis.indexedDB, version = VERSION_BASE): Promise<Base> {
  if (!fabrique) throw new Error('Base de données locale indisponible : IndexedDB absent.');
  const requete = fabrique.open(NOM_BASE, version);
  requete.addEventListener('upgradeneeded', () => {
    if (requete.transaction) mettreAJourSchema(requete.result, requete.transaction);
  });
  const db = (await wrap(requete)) as Base;
  // Another page asking for a newer version or deleting the base must not stay blocked.
  db.addEventListener('versionchange', () => db.close());
  return db;
}

/**
 * Runs `travail` inside one read-write transaction over `tables` and resolves
 * once the transaction has committed. Any failure aborts the whole
 * transaction and is passed to the caller. `travail` must await nothing but
 * requests of this transaction, or the transaction commits early.
 */
/**
 * Options of every write transaction: "strict" durability, so that a write
 * reported done has reached the disk. Chromium (and every current WebView2)
 * defaults to "relaxed", where a power cut seconds after "Enregistré" can
 * lose the sale. Bulk writes stay batched in few transactions, so the flush
 * is paid per batch, not per record.
 */
export const OPTIONS_ECRITURE: IDBTransactionOptions = { durability: 'strict' };

/** Opens a write transaction: the one place that does (the options above, once). */
export function transactionEcriture(db: Base, tables: string | string[]): TransactionEcriture {
  return db.transaction(typeof tables === 'string' ? [tables] : tables, 'readwrite', OPTIONS_ECRITURE);
}

export async function enTransaction<T>(
  db: Base,
  tables: string[],
  travail: (tx: TransactionEcriture) => Promise<T>,
): Promise<T> {
  const tx = transactionEcriture(db, tables);
  let resultat: T;
  try {
    resultat = await travail(tx);
  } catch (erreur) {
    try {
      tx.abort();
    } catch {
      // Already aborted by the failed request.
    }
    await tx.done.catch(() => undefined);
    throw erreur;
  }
  await tx.done;
  return resultat;
}

/**
 * Queues one request per element without waiting between them (much faster
 * than awaiting each in turn) and resolves when all have succeeded. The first
 * failure, synchronous or not, rejects; the other requests' failures (the
 * transaction then aborts) are absorbed rather than left unhandled.
 */
export async function lancerRequetes<T>(elements: readonly T[], requete: (element: T) => Promise<unknown>): Promise<void> {
  const enCours: Promise<unknown>[] = [];
  try {
    for (const e of elements) enCours.push(requete(e));
  } catch (erreur) {
    for (const p of enCours) p.catch(() => undefined);
    throw erreur;
  }
  await Promise.all(enCours);
}

/**
 * Queues one request per element on the plain IndexedDB objects, without a
 * promise per request (for tens of thousands of writes the promises cost
 * more than the requests), and resolves once the last one has succeeded:
 * requests of one transaction complete in order. Rejects with the first
 * failure, synchronous or not (a failed request aborts the transaction).
 */
export function lancerRequetesBrutes<T>(elements: readonly T[], requete: (element: T) => IDBRequest): Promise<void> {
  return new Promise((resoudre, rejeter) => {
    if (elements.length === 0) {
      resoudre();
      return;
    }
    const echec = (evenement: Event) => rejeter((evenement.target as IDBRequest).error);
    let derniere: IDBRequest | null = null;
    try {
      for (const e of elements) {
        derniere = requete(e);
        derniere.onerror = echec;
      }
    } catch (erreur) {
      rejeter(erreur);
      return;
    }
    if (derniere) derniere.onsuccess = () => resoudre();
  });
}
