// The append-only audit journal. Each entry carries the SHA-256 of its own
// content chained to the digest of the entry before it, so that altering,
// inserting or removing an entry is detected by a verification pass. Hashing
// is synchronous so that an append can run inside a record operation's
// transaction without letting it commit early.

import { sha256 } from '@noble/hashes/sha2.js';
import { unwrap } from 'idb';
import { INDEX_CHAINE_JOURNAL, lancerRequetesBrutes, type Base, type TransactionEcriture } from './base';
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
  | 'SAUVEGARDE_AUTOMATIQUE'
  | 'ECHEC_SAUVEGARDE_AUTOMATIQUE'
  | 'CONFLIT_RESOLU_LOCAL'
  | 'CONFLIT_RESOLU_DISTANT'
  | 'MAJ_PARAMETRES'
  | 'DEMARRAGE_WIFI_LOCAL'
  | 'ARRET_WIFI_LOCAL'
  | 'AJOUT_COLLABORATEUR'
  | 'REVOCATION_COLLAB'
  | 'REACTIVATION_COLLAB'
  | 'REVOCATION_APPAREIL_WIFI'
  | 'INVITATION_VALIDEE'
  | 'CHANGEMENT_ACCES'
  /** A phone's change the server accepted and the write command refused here (kept as a conflict). */
  | 'CHANGEMENT_WIFI_REFUSE'
  /** Such a refused change set aside by the owner (nothing written). */
  | 'CHANGEMENT_WIFI_ECARTE'
  /** Another account's queued change handed over from a shared device (kept as a conflict). */
  | 'CHANGEMENT_WIFI_REMIS';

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
/** Reused input buffer of the digest: a chain of 100 000 entries allocates nothing per entry. */
let tampon = new Uint8Array(1024);
const HEX = Array.from({ length: 256 }, (_, i) => i.toString(16).padStart(2, '0'));

/** Lower-case hex SHA-256 of the six chained fields joined by "|". */
export function empreinteJournal(
  hashPrecedent: string,
  horodatage: string,
  utilisateur: string,
  action: string,
  cible: string,
  details: string,
): string {
  const texte = `${enTexte(hashPrecedent)}|${enTexte(horodatage)}|${enTexte(utilisateur)}|${enTexte(action)}|${enTexte(cible)}|${enTexte(details)}`;
  // UTF-8 takes at most three bytes per UTF-16 unit.
  if (texte.length * 3 > tampon.length) tampon = new Uint8Array(texte.length * 3);
  const { written } = encodeur.encodeInto(texte, tampon);
  const digest = sha256(tampon.subarray(0, written));
  let hex = '';
  for (let i = 0; i < digest.length; i++) hex += HEX[digest[i]];
  return hex;
}

function sansOrdre(entree: EntreeStockee): EntreeJournal {
  const { ordre: _ordre, ...publique } = entree;
  return publique;
}

/** One entry to append: the four texts that the caller chooses. */
export interface NouvelleEntree {
  utilisateur: string;
  action: ActionJournal | string;
  cible: string;
  details: string;
}

/**
 * Builds the entries that follow `dernier` in the chain, in the given order.
 * They share the time stamp `maintenant` (never before the predecessor's, so
 * that a clock set back cannot put them earlier in the chain) and take
 * consecutive `ordre`.
 */
function chainer(dernier: EntreeStockee | undefined, maintenant: string, uuid: () => string, nouvelles: readonly NouvelleEntree[]): EntreeStockee[] {
  const horodatage = dernier && dernier.horodatage > maintenant ? dernier.horodatage : maintenant;
  let hashPrecedent = dernier ? dernier.hash_courant : HASH_INITIAL;
  let ordre = typeof dernier?.ordre === 'number' ? dernier.ordre : 0;
  return nouvelles.map((n) => {
    const champs = {
      utilisateur: enTexte(n.utilisateur),
      action: enTexte(n.action),
      cible: enTexte(n.cible),
      details: enTexte(n.details),
    };
    const hashCourant = empreinteJournal(hashPrecedent, horodatage, champs.utilisateur, champs.action, champs.cible, champs.details);
    ordre += 1;
    const entree: EntreeStockee = { id: uuid(), horodatage, ...champs, hash_precedent: hashPrecedent, hash_courant: hashCourant, ordre };
    hashPrecedent = hashCourant;
    return entree;
  });
}

async function dernierMaillon(tx: TransactionEcriture): Promise<EntreeStockee | undefined> {
  const curseur = await tx.objectStore('journal').index(INDEX_CHAINE_JOURNAL).openCursor(null, 'prev');
  return curseur?.value as EntreeStockee | undefined;
}

/**
 * The end of the chain inside one write transaction (which must include the
 * `journal` table), read once: entries appended through it follow each other
 * with the time stamp read at opening, exactly as one `ajouterJournalLotDans`
 * of all of them would chain them, and can be appended in several steps
 * while records are being written (a batch of thousands hashes and queues
 * its entries as it goes).
 */
export interface ChaineJournal {
  /** Chains `nouvelles` after the entries appended so far and queues their inserts; resolves once stored. */
  ajouter(nouvelles: readonly NouvelleEntree[]): Promise<void>;
}

export async function ouvrirChaineJournal(tx: TransactionEcriture, contexte: ContexteJournal): Promise<ChaineJournal> {
  let dernier = await dernierMaillon(tx);
  const maintenant = contexte.horloge().toISOString();
  const table = unwrap(tx.objectStore('journal'));
  return {
    ajouter(nouvelles) {
      const entrees = chainer(dernier, maintenant, contexte.uuid, nouvelles);
      if (entrees.length > 0) dernier = entrees[entrees.length - 1];
      return lancerRequetesBrutes(entrees, (e) => table.add(e));
    },
  };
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
  const [entree] = chainer(await dernierMaillon(tx), contexte.horloge().toISOString(), contexte.uuid, [{ utilisateur, action, cible, details }]);
  await tx.objectStore('journal').add(entree);
  return sansOrdre(entree);
}

/**
 * Appends several entries inside `tx`, chained one after the other in the
 * given order, with a single read of the last entry: the same chain as as
 * many `ajouterJournalDans` calls, for the cost of one.
 */
export async function ajouterJournalLotDans(
  tx: TransactionEcriture,
  contexte: ContexteJournal,
  nouvelles: readonly NouvelleEntree[],
): Promise<void> {
  if (nouvelles.length === 0) return;
  await (await ouvrirChaineJournal(tx, contexte)).ajouter(nouvelles);
}

/**
 * Bounds of the key ranges read at once while walking the whole chain: the
 * ids are UUIDs, so 256 ranges split by their first two hexadecimal digits
 * hold a few hundred entries each. The first range is open below and the
 * last open above, so that any other key is read too.
 */
export const PLAGES_LECTURE = 256;
const BORNES_LECTURE = Array.from({ length: PLAGES_LECTURE - 1 }, (_, i) => (i + 1).toString(16).padStart(2, '0'));

function plagesLecture(): IDBKeyRange[] {
  const plages = [IDBKeyRange.upperBound(BORNES_LECTURE[0], true)];
  for (let i = 1; i < BORNES_LECTURE.length; i++) plages.push(IDBKeyRange.bound(BORNES_LECTURE[i - 1], BORNES_LECTURE[i], false, true));
  plages.push(IDBKeyRange.lowerBound(BORNES_LECTURE[BORNES_LECTURE.length - 1]));
  return plages;
}

/** What verification keeps of an entry once its own digest has been checked. */
export interface Maillon {
  horodatage: string;
  ordre: number;
  hashPrecedent: string;
  hashCourant: string;
  digestJuste: boolean;
}

function cleChaine(e: EntreeStockee): Pick<Maillon, 'horodatage' | 'ordre'> {
  return { horodatage: enTexte(e.horodatage), ordre: Number(e.ordre) || 0 };
}

function ordreChaine(a: Pick<Maillon, 'horodatage' | 'ordre'>, b: Pick<Maillon, 'horodatage' | 'ordre'>): number {
  if (a.horodatage !== b.horodatage) return a.horodatage < b.horodatage ? -1 : 1;
  return a.ordre - b.ordre;
}

/**
 * Reads the entries of the key ranges `premiere` to `derniere` (excluded,
 * out of `PLAGES_LECTURE`) and checks each one's own digest. The ranges are
 * all requested at once: the database prepares the next ones while this
 * thread checks the one that arrived, in small steps that leave a page
 * responsive.
 */
export async function lireMaillonsDans(db: Base, premiere = 0, derniere = PLAGES_LECTURE): Promise<Maillon[]> {
  const tx = db.transaction('journal', 'readonly');
  const maillons: Maillon[] = [];
  const controler = (lot: EntreeStockee[]) => {
    for (const e of lot) {
      maillons.push({
        ...cleChaine(e),
        hashPrecedent: e.hash_precedent,
        hashCourant: e.hash_courant,
        digestJuste:
          empreinteJournal(e.hash_precedent, e.horodatage, e.utilisateur, e.action, e.cible, e.details) === e.hash_courant,
      });
    }
  };
  const plages = plagesLecture().slice(premiere, derniere);
  await Promise.all(plages.map(async (plage) => controler((await tx.store.getAll(plage)) as EntreeStockee[])));
  await tx.done;
  return maillons;
}

/** Sorts entries in chain order (time of append, then order of append), in place. */
export function trierMaillons(maillons: Maillon[]): Maillon[] {
  return maillons.sort(ordreChaine);
}

/**
 * Checks the links of every entry (whose digests are checked) in chain
 * order; `parts` are lists each already in chain order, walked together.
 */
export function verifierMaillonsTries(parts: readonly Maillon[][]): ResultatVerification {
  const positions = parts.map(() => 0);
  const total = parts.reduce((n, p) => n + p.length, 0);
  let attendu = HASH_INITIAL;
  for (let position = 0; position < total; position++) {
    let k = -1;
    for (let i = 0; i < parts.length; i++) {
      if (positions[i] < parts[i].length && (k < 0 || ordreChaine(parts[i][positions[i]], parts[k][positions[k]]) < 0)) k = i;
    }
    const m = parts[k][positions[k]++];
    if (m.hashPrecedent !== attendu || !m.digestJuste) return { intact: false, total, anomalieIndex: position };
    attendu = m.hashCourant;
  }
  return { intact: true, total };
}

/** Checks the links of every entry (whose digests are checked) in chain order. */
export function verifierMaillons(maillons: Maillon[]): ResultatVerification {
  return verifierMaillonsTries([trierMaillons(maillons)]);
}

/**
 * Checks every digest and every link of the journal, on this thread. The
 * table is read by primary-key ranges (much faster than walking the time
 * index); the links are then checked in chain order.
 */
export async function verifierJournalDans(db: Base): Promise<ResultatVerification> {
  return verifierMaillons(await lireMaillonsDans(db));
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
  // Reading the table and sorting is faster than walking the time index.
  const entrees = (await db.getAll('journal')) as EntreeStockee[];
  return entrees
    .map((e) => ({ cle: cleChaine(e), e }))
    .sort((x, y) => ordreChaine(x.cle, y.cle))
    .map((x) => sansOrdre(x.e));
}
