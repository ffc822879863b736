// The rules of the one write command of module records, without storage:
// what a writer hands in, how the values are normalised and checked against
// the module's fields, how the computed fields are filled, and how the
// identity of the change the writer read is compared with the stored one.
// `RecordStore.ecrireFiche` / `ecrireLot` run these rules inside one
// transaction with the write, the journal entry and the tombstone clean-up,
// then tell every subscriber which records changed.
//
// Every writer of a module record goes through that command: the form, quick
// creation, CSV import, example seeding, the Wi-Fi apply step of the main
// device and the sync package import.
//
// Identity of a change: each stored record carries `op_uuid` (the change
// that produced it) and `op_uuid_base` (the change it was based on, "" for a
// first version). A writer says what it read (`lu`: the version and op_uuid
// of the record it edited, or null when it creates one); the command refuses
// as a conflict any write whose reading is not the stored record. Versions
// alone never decide: two different "version 2" are two different records.

import { CLE_OCTETS_MAX, FICHE_OCTETS_MAX, IDENTIFIANT_OCTETS_MAX, TEXTE_OCTETS_MAX, octetsFiche, octetsUtf8 } from './bornes';
import { calculerChamps, validerChamps } from './calculs';
import { moduleParTable } from './catalogue';
import { idExemple } from './exemples';
import type { Fiche, ModuleDefinition, Valeur, Valeurs } from './types';

/** Highest version a record may carry: a crafted huge number would freeze it forever. */
export const VERSION_MAX = 1_000_000_000;
/** Longest text value accepted in one field, in UTF-8 bytes (the collaboration server's bound too). */
export const LONGUEUR_TEXTE_MAX = TEXTE_OCTETS_MAX;
/** Most keys outside the module's fields kept on one record. */
const AUTRES_CLES_MAX = 50;
/** Longest identifier (id, op_uuid) accepted, in UTF-8 bytes. */
export const LONGUEUR_IDENTIFIANT_MAX = IDENTIFIANT_OCTETS_MAX;

/** A record larger than the bound shared with the collaboration server. */
export const MESSAGE_FICHE_TROP_GRANDE = `Fiche trop volumineuse : ${Math.floor(FICHE_OCTETS_MAX / 1024)} Kio au plus (textes comptés en octets UTF-8).`;

/** What the writer read of the record it changes. */
export interface LectureFiche {
  version: number;
  op_uuid: string;
}

/** One record write. */
export interface DemandeEcriture {
  /**
   * The values: module fields and optionally `id` (absent: a new record) and
   * `op_uuid` (the identity of this change; absent: a new one). With `copie`
   * the bookkeeping fields of the other device's version too.
   */
  valeurs: Valeurs;
  /**
   * What the writer read: null when it creates a record (an existing id is then
   * a conflict), the stored record's version and op_uuid when it edits one.
   */
  lu: LectureFiche | null;
  /**
   * The change this one is based on, when not the stored one: settling a
   * conflict in favour of either side bases the result on the other device's
   * change, so that neither device sees it as a new conflict afterwards.
   */
  base?: string;
  /** Lowest version to write (a settled conflict goes above both sides' versions). */
  versionAuMoins?: number;
}

export interface OptionsEcriture {
  /** Author of the journal entries. */
  utilisateur: string;
  /** Training record: flagged, never journalled, tombstones left alone. */
  formation?: boolean;
  /** False: no journal entry (sync package: another device's history, not a change made here). */
  journal?: boolean;
  /**
   * "complet": required fields and dates checked as the form does (form, quick
   * creation). "types": only the value types (imports: an empty expiry date is
   * kept empty and shown as a date to correct).
   */
  controle?: 'complet' | 'types';
  /**
   * Another device's version is stored as it is: its id, op_uuid,
   * op_uuid_base, version and modification time are kept (sync packages).
   */
  copie?: boolean;
  /** Several demands: when one is refused or in conflict, none is written. */
  toutOuRien?: boolean;
  /**
   * The stored record, whatever it is, counts as the one read: for writers
   * that never showed a record to anyone (seeding, fixtures). Never for a
   * form, an import or a received change.
   */
  surEtatCourant?: boolean;
  /** Journal action of the written records instead of "CREATION" / "MODIFICATION" (conflict settlement). */
  actionJournal?: string;
  /**
   * When sales move stock: refuse a sale asking for more boxes than are
   * sellable (the form asks the pharmacist first). Otherwise the sale is
   * written, the sellable boxes taken and the shortfall recorded.
   */
  refuserSiManque?: boolean;
  /**
   * Told, during a long batch, how many demands have been decided and
   * written so far out of how many (the batch yields between its steps so
   * that the page can show it).
   */
  progression?: (faites: number, total: number) => void;
}

/** Outcome of one write. */
export type IssueEcriture =
  | { statut: 'ecrite'; fiche: Fiche; creee: boolean }
  /** The same change (same op_uuid) was already applied: nothing written. */
  | { statut: 'deja_appliquee'; fiche: Fiche }
  /** The stored record is not the one the writer read (or was deleted: `stockee` null). */
  | { statut: 'conflit'; stockee: Fiche | null; proposee: Record<string, unknown> }
  | { statut: 'refusee'; erreurs: Record<string, string>; message: string; vendables?: number };

/** Records changed by a committed write; `ids` null when the whole table may have changed. */
export interface ChangementFiches {
  table: string;
  ids: readonly string[] | null;
}

export type AbonneFiches = (changement: ChangementFiches) => void;

/** Fields the store sets itself: a writer's values for them are not taken (except in a copy). */
export const CHAMPS_GERES: readonly string[] = Object.freeze([
  'id',
  'op_uuid',
  'op_uuid_base',
  'version_enregistrement',
  'cree_le',
  'modifie_le',
  'est_exemple',
  'est_formation',
]);

const TYPES_NOMBRE = new Set(['entier', 'decimal', 'montant']);

function estVide(v: unknown): boolean {
  return v === undefined || v === null || (typeof v === 'string' && v.trim() === '');
}

/** An identifier given as text (or a finite number), within bounds; null otherwise. */
export function identifiantValide(v: unknown): string | null {
  if (typeof v === 'number' && Number.isFinite(v)) v = String(v);
  if (typeof v !== 'string') return null;
  return v !== '' && octetsUtf8(v) <= LONGUEUR_IDENTIFIANT_MAX ? v : null;
}

/** A stored version read as a whole number within bounds, or null. */
export function versionValide(v: unknown): number | null {
  return typeof v === 'number' && Number.isInteger(v) && v >= 1 && v <= VERSION_MAX ? v : null;
}

/** A number given as a number or as plain numeric text; undefined when not readable. */
function nombreDonne(v: unknown): number | undefined {
  if (typeof v === 'number') return Number.isFinite(v) ? v : undefined;
  if (typeof v !== 'string') return undefined;
  const t = v.trim();
  if (!/^-?(\d+\.?\d*|\.\d+)$/.test(t)) return undefined;
  const n = Number(t);
  return Number.isFinite(n) ? n : undefined;
}

/**
 * The module's values of `valeurs`, each converted to its field's type:
 * numbers from numeric text, booleans from "true"/"false", texts from
 * numbers. Computed fields are left out (the command computes them). A value that cannot be read as
 * its type is an error, never a stand-in value.
 */
export function normaliserValeurs(
  module: ModuleDefinition,
  valeurs: Valeurs,
): { valeurs: Record<string, Valeur>; erreurs: Record<string, string> } {
  const sortie: Record<string, Valeur> = {};
  const erreurs: Record<string, string> = {};
  const cles = new Set(module.champs.map((c) => c.cle));
  for (const champ of module.champs) {
    if (!Object.hasOwn(valeurs, champ.cle)) continue;
    const type = champ.type ?? 'texte';
    if (type === 'calcule') continue;
    const v = valeurs[champ.cle];
    if (v === undefined) continue;
    const nom = `« ${champ.libelle} »`;
    if (TYPES_NOMBRE.has(type)) {
      if (estVide(v)) sortie[champ.cle] = '';
      else {
        const n = nombreDonne(v);
        if (n === undefined) erreurs[champ.cle] = `Le champ ${nom} doit être un nombre.`;
        else if (type === 'entier' && !Number.isInteger(n)) erreurs[champ.cle] = `Le champ ${nom} doit être un nombre entier.`;
        else sortie[champ.cle] = n;
      }
    } else if (type === 'booleen') {
      if (typeof v === 'boolean') sortie[champ.cle] = v;
      else if (v === 'true' || v === 'false') sortie[champ.cle] = v === 'true';
      else if (estVide(v)) sortie[champ.cle] = false;
      else erreurs[champ.cle] = `Le champ ${nom} doit valoir oui ou non.`;
    } else if (v === null) {
      sortie[champ.cle] = '';
    } else if (typeof v === 'string' || typeof v === 'number' || typeof v === 'boolean') {
      const texte = typeof v === 'number' && !Number.isFinite(v) ? '' : String(v);
      if (octetsUtf8(texte) > LONGUEUR_TEXTE_MAX) erreurs[champ.cle] = `Le champ ${nom} est trop long.`;
      else sortie[champ.cle] = texte;
    } else {
      erreurs[champ.cle] = `Le champ ${nom} n'est pas une valeur lisible.`;
    }
  }
  // Keys the module does not describe (older versions' fields) are kept when
  // they hold a plain value, within bounds; structures are dropped.
  let autres = 0;
  for (const [cle, v] of Object.entries(valeurs)) {
    if (cles.has(cle) || CHAMPS_GERES.includes(cle) || autres >= AUTRES_CLES_MAX || octetsUtf8(cle) > CLE_OCTETS_MAX) continue;
    if (typeof v === 'string' ? octetsUtf8(v) <= LONGUEUR_TEXTE_MAX : typeof v === 'boolean' || v === null || (typeof v === 'number' && Number.isFinite(v))) {
      sortie[cle] = v as Valeur;
      autres += 1;
    }
  }
  return { valeurs: sortie, erreurs };
}

/** Whether `id` is one of the catalogue's example ids of this module. */
export function estIdExemple(module: ModuleDefinition, id: string): boolean {
  const n = Number(/^ex-[^-]+-(\d{1,4})$/.exec(id)?.[1] ?? NaN);
  return Number.isInteger(n) && n >= 1 && n <= module.exemples.length && idExemple(module.id, n) === id;
}

function texteHorodatage(v: unknown): string | null {
  return typeof v === 'string' && v.length <= 40 && /^\d{4}-\d{2}-\d{2}T/.test(v) ? v : null;
}

function premierMessage(erreurs: Record<string, string>): string {
  return Object.values(erreurs)[0] ?? 'Enregistrement refusé.';
}

/** What the command needs besides the demand. */
export interface ContexteEcriture {
  maintenant: string;
  uuid: () => string;
}

/** Decision for one demand given the stored record: the record to put, or why not. */
export type Decision = IssueEcriture & { aEcrire?: Fiche };

/** The stored record is the one the writer read. */
function luCorrespond(lu: LectureFiche | null, stockee: Fiche | undefined): boolean {
  if (lu === null) return stockee === undefined;
  if (stockee === undefined) return false;
  if (lu.op_uuid !== '' && typeof stockee.op_uuid === 'string' && stockee.op_uuid !== '') return lu.op_uuid === stockee.op_uuid;
  return lu.version === Number(stockee.version_enregistrement);
}

/**
 * Decides one write against the stored record (undefined when absent):
 * normalises and checks the values, computes the computed fields, compares
 * the reading with the stored record and builds the record to store.
 */
export function deciderEcriture(
  table: string,
  stockee: Fiche | undefined,
  demande: DemandeEcriture,
  options: OptionsEcriture,
  contexte: ContexteEcriture,
): Decision {
  const module = moduleParTable(table);
  if (!module) return { statut: 'refusee', erreurs: { table: `Table inconnue : ${table}` }, message: `Table inconnue : ${table}` };
  const brutes = demande.valeurs;
  const copie = options.copie === true;
  const formation = options.formation === true;

  const idDonne = brutes.id === undefined || brutes.id === null || brutes.id === '' ? null : identifiantValide(brutes.id);
  if (brutes.id !== undefined && brutes.id !== null && brutes.id !== '' && idDonne === null) {
    return { statut: 'refusee', erreurs: { id: 'Identifiant de fiche invalide.' }, message: 'Identifiant de fiche invalide.' };
  }
  const opDonne = brutes.op_uuid === undefined || brutes.op_uuid === null || brutes.op_uuid === '' ? null : identifiantValide(brutes.op_uuid);
  if (copie && (idDonne === null || opDonne === null || versionValide(brutes.version_enregistrement) === null)) {
    const message = 'Fiche reçue invalide (identifiant, changement ou version).';
    return { statut: 'refusee', erreurs: { version_enregistrement: message }, message };
  }
  const id = idDonne ?? contexte.uuid();
  const opUuid = opDonne ?? contexte.uuid();
  // Measured as the collaboration server measures a phone's record (the same bound, the same
  // unit): what one accepts, the other does too.
  if (octetsFiche(brutes) > FICHE_OCTETS_MAX) return { statut: 'refusee', erreurs: { id: MESSAGE_FICHE_TROP_GRANDE }, message: MESSAGE_FICHE_TROP_GRANDE };

  if (stockee && stockee.op_uuid === opUuid) return { statut: 'deja_appliquee', fiche: stockee };

  const { valeurs, erreurs } = normaliserValeurs(module, brutes);
  const proposees: Record<string, Valeur | undefined> = { ...(copie ? {} : stockee), ...valeurs, id };
  for (const cle of CHAMPS_GERES) if (cle !== 'id') delete proposees[cle];
  const calculees = calculerChamps(module, proposees as Valeurs) as Record<string, Valeur>;
  if (options.controle === 'complet') Object.assign(erreurs, { ...validerChamps(module, calculees), ...erreurs });
  if (Object.keys(erreurs).length > 0) return { statut: 'refusee', erreurs, message: premierMessage(erreurs) };

  // The example flag only stays on a catalogue example id that was an example:
  // it can never make a real record erasable by "Effacer les exemples".
  const exempleDemande = brutes.est_exemple === undefined ? stockee?.est_exemple === true : brutes.est_exemple === true;
  const exemple = exempleDemande && estIdExemple(module, id) && (stockee === undefined || stockee.est_exemple === true);

  let fiche: Fiche;
  if (copie) {
    fiche = {
      ...calculees,
      id,
      op_uuid: opUuid,
      op_uuid_base: identifiantValide(brutes.op_uuid_base) ?? '',
      version_enregistrement: brutes.version_enregistrement as number,
      cree_le: texteHorodatage(stockee?.cree_le) ?? texteHorodatage(brutes.cree_le) ?? contexte.maintenant,
      modifie_le: texteHorodatage(brutes.modifie_le) ?? contexte.maintenant,
      est_exemple: exemple,
      est_formation: formation,
    };
  } else {
    const versionStockee = versionValide(stockee?.version_enregistrement) ?? 0;
    fiche = {
      ...calculees,
      id,
      op_uuid: opUuid,
      op_uuid_base: identifiantValide(demande.base) ?? (typeof stockee?.op_uuid === 'string' ? stockee.op_uuid : ''),
      version_enregistrement: Math.min(Math.max(versionStockee + 1, versionValide(demande.versionAuMoins) ?? 0), VERSION_MAX),
      cree_le: texteHorodatage(stockee?.cree_le) ?? contexte.maintenant,
      modifie_le: contexte.maintenant,
      est_exemple: exemple,
      est_formation: formation,
    };
  }

  if (!options.surEtatCourant && !luCorrespond(demande.lu, stockee)) {
    // The proposal as its writer based it: on the version it read, not on the one stored since.
    const lu = demande.lu;
    const selonLu = lu && lu.op_uuid !== '' ? { op_uuid_base: lu.op_uuid, version_enregistrement: Math.min(Math.max(lu.version + 1, 1), VERSION_MAX) } : {};
    return { statut: 'conflit', stockee: stockee ?? null, proposee: { ...fiche, ...selonLu } };
  }
  return { statut: 'ecrite', fiche, creee: stockee === undefined, aEcrire: fiche };
}

/** The reading of a stored record, to hand back with a later write. */
export function lectureDe(fiche: Pick<Fiche, 'version_enregistrement' | 'op_uuid'>): LectureFiche {
  const v = Number(fiche.version_enregistrement);
  return { version: Number.isFinite(v) ? v : 1, op_uuid: typeof fiche.op_uuid === 'string' ? fiche.op_uuid : '' };
}
