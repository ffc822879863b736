// The append-only audit journal. Each entry carries the SHA-256 of its own
// content chained to the digest of the entry before it, so that altering,
// inserting or removing an entry is detected by a verification pass. Hashing
// is synchronous so that an append can run inside a record operation's
// transaction without letting it commit early.

import { sha256 } from '@noble/hashes/sha2.js';
import { bytesToHex } from '@noble/hashes/utils.js';
import { INDEX_CHAINE_JOURNAL, type Base, type TransactionEcriture } from './base';
import type { EntreeJournal, ResultatVerification } from './types';

/** `hash_precedent` of the first entry. */
export const HASH_INITIAL = '0'.repeat(64);

/** Every action the application writes to the journal. */
export type ActionJournal =
  | 'INITIALISATION'
  | 'CREATION'
  | 'MODIFICATION'
  | 'SUPPRESSION_GROUPEE'
  | 'SYNC_TOMBSTONES'
  | 'GENERATION_EXEMPLES'
  | 'EFFACEMENT_EXEMPLES'
  | 'RESTAURATION_SAUVEGARDE'
  | 'CONFLIT_RESOLU_LOCAL'
  | 'CONFLIT_RESOLU_DISTANT'
  | 'MAJ_PARAMETRES'
  | 'DEMARRAGE_WIFI_LOCAL'
  | 'ARRET_WIFI_LOCAL'
  | 'AJOUT_COLLABORATEUR'
  | 'REVOCATION_COLLAB'
  | 'REACTIVATION_COLLAB'
  | 'REVOCATION_APPAREIL_WIFI'
  | 'INVITATION_VALIDEE';

/** Number of entries the journal screen shows. */
export const ENTREES_AFFICHEES = 80;

/** An entry as stored: the journal fields plus its internal append sequence number. */
interface EntreeStockee extends EntreeJournal {
  ordre: number;
}

/** What an append needs besides the entry's own texts. */
export interface ContexteJournal {
  horloge: () => Date;
  uuid: () => string;
}

/** A number is written in decimal, a missing value as the empty text. */
function enTexte(valeur: unknown): string {
  return valeur === undefined || valeur === null ? '' : String(valeur);
}

const encodeur = new TextEncoder();

/** Lower-case hex SHA-256 of the six chained fields joined by "|". */
export function empreinteJournal(
  hashPrecedent: string,
  horodatage: string,
  utilisateur: string,
  action: string,
  cible: string,
  details: string,
): string {
  const texte = [hashPrecedent, horodatage, utilisateur, action, cible, details].map(enTexte).join('|');
  return bytesToHex(sha256(encodeur.encode(texte)));
}

function sansOrdre(entree: EntreeStockee): EntreeJournal {
  const { ordre: _ordre, ...publique } = entree;
  return publique;
}

/**
 * Appends one entry inside `tx`, which must include the `journal` table. The
 * read of the last entry and the insert belong to the same transaction, so
 * two appends can never chain to the same predecessor.
 */
export async function ajouterJournalDans(
  tx: TransactionEcriture,
  contexte: ContexteJournal,
  utilisateur: string,
  action: ActionJournal | string,
  cible: string,
  details: string,
): Promise<EntreeJournal> {
  const table = tx.objectStore('journal');
  const curseur = await table.index(INDEX_CHAINE_JOURNAL).openCursor(null, 'prev');
  const dernier = curseur?.value as EntreeStockee | undefined;
  const maintenant = contexte.horloge().toISOString();
  // A clock set back must not put the new entry before its predecessor:
  // the chain is read in time order.
  const horodatage = dernier && dernier.horodatage > maintenant ? dernier.horodatage : maintenant;
  const hashPrecedent = dernier ? dernier.hash_courant : HASH_INITIAL;
  const champs = {
    utilisateur: enTexte(utilisateur),
    action: enTexte(action),
    cible: enTexte(cible),
    details: enTexte(details),
  };
  const entree: EntreeStockee = {
    id: contexte.uuid(),
    horodatage,
    ...champs,
    hash_precedent: hashPrecedent,
    hash_courant: empreinteJournal(hashPrecedent, horodatage, champs.utilisateur, champs.action, champs.cible, champs.details),
    ordre: (typeof dernier?.ordre === 'number' ? dernier.ordre : 0) + 1,
  };
  await table.add(entree);
  return sansOrdre(entree);
}

/** Entries read per request while walking the whole chain. */
const LOT_LECTURE = 5000;

/**
 * Walks the whole journal in chain order and checks every link and digest.
 * Entries are read in batches inside one read-only transaction.
 */
export async function verifierJournalDans(db: Base): Promise<ResultatVerification> {
  const tx = db.transaction('journal', 'readonly');
  const index = tx.store.index(INDEX_CHAINE_JOURNAL);
  let attendu = HASH_INITIAL;
  let position = 0;
  let apres: IDBKeyRange | null = null;
  let anomalie: number | undefined;
  for (;;) {
    const lot = (await index.getAll(apres, LOT_LECTURE)) as EntreeStockee[];
    for (const e of lot) {
      const recalcule = empreinteJournal(e.hash_precedent, e.horodatage, e.utilisateur, e.action, e.cible, e.details);
      if (e.hash_precedent !== attendu || recalcule !== e.hash_courant) {
        anomalie = position;
        break;
      }
      attendu = e.hash_courant;
      position += 1;
    }
    if (anomalie !== undefined || lot.length < LOT_LECTURE) break;
    const fin = lot[lot.length - 1];
    apres = IDBKeyRange.lowerBound([fin.horodatage, fin.ordre], true);
  }
  const total = await tx.store.count();
  await tx.done;
  return anomalie === undefined ? { intact: true, total } : { intact: false, total, anomalieIndex: anomalie };
}

/** The `nombre` most recent entries, newest first. */
export async function lireJournalRecentDans(db: Base, nombre: number = ENTREES_AFFICHEES): Promise<EntreeJournal[]> {
  const tx = db.transaction('journal', 'readonly');
  const entrees: EntreeJournal[] = [];
  let curseur = await tx.store.index(INDEX_CHAINE_JOURNAL).openCursor(null, 'prev');
  while (curseur && entrees.length < nombre) {
    entrees.push(sansOrdre(curseur.value as EntreeStockee));
    curseur = await curseur.continue();
  }
  await tx.done;
  return entrees;
}

/** All entries in chain order (time of append, then order of append). */
export async function lireJournalDans(db: Base): Promise<EntreeJournal[]> {
  const entrees = (await db.getAllFromIndex('journal', INDEX_CHAINE_JOURNAL)) as EntreeStockee[];
  return entrees.map(sansOrdre);
}
