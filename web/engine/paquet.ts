// Sync packages: two devices exchange their operational records through a
// JSON file. The export holds every module record that is neither a training
// record nor an example (each device seeds its own examples), and the
// device's deletion markers of records it no longer holds; the import
// deletes what the package reports deleted, adds the records this device
// lacks, and decides between two versions of one record by the identity of
// their changes: the package's version replaces the local one only when it
// was based on it, the local one stays when it was based on the package's,
// and any other difference is a conflict for the user (a false conflict is
// acceptable, a silent loss is not). A record this device deleted does not
// come back.
//
// Added and replaced records go through the engine's write command as copies
// of the other device's versions (its op_uuid and version, no journal entry):
// they are its history, not a change made here. Every record is checked
// there like any other write; a record it refuses is left out and counted.
// The deletions are journalled by `appliquerTombstones`.
//
// The file writer, the store and the conflict list are handed in by the
// caller, so this file knows nothing of the host, the screens or the dialog.

import { lireFichierPaquet } from './lecturePaquet';
import { catalogue } from './catalogue';
import { base64Octets } from './encodage';
import { texteErreur } from './erreurs';
import { horodatageIso, nouvelUuid } from './identifiants';
import type { EnregistreurFichier } from './csv';
import { lectureDe, type DemandeEcriture, type IssueEcriture, type OptionsEcriture } from './ecritureFiche';
import { cleTombstone, HORIZON_TOMBSTONES_JOURS, paquetTropAncien, supprimeeParTombstone, tombstonesValides } from './tombstones';
import type { Fiche, Tombstone } from './types';
import { estObjet } from './objets';

export const VERSION_FORMAT_PAQUET = 1;
export const TYPE_MIME_PAQUET = 'application/json';
/** What the file picker of the import accepts. */
export const ACCEPTE_PAQUET = 'application/json,.json';
/** Product code in file names. */
export const CODE_PRODUIT_PAQUET = 'xov';
/** `meta` key of this device's short identifier, written into every package it exports. */
export const CLE_META_APPAREIL = 'identifiant_appareil';

export const MESSAGE_PAQUET_INVALIDE = 'Fichier de synchronisation invalide.';

/** The file as written: keys in this order, two-space indentation. */
export interface PaquetSync {
  version_format: number;
  appareil_emetteur: string;
  genere_le: string;
  tables: Record<string, Fiche[]>;
  tombstones: Tombstone[];
}

/** A record changed on both devices to the same version: the user chooses which side to keep. */
export interface ConflitPaquet {
  table: string;
  id: string;
  /** The record as this device holds it. */
  local: Record<string, unknown>;
  /** The package's record. */
  distant: Record<string, unknown>;
  source: 'paquet';
  /** The side that is a deletion (its record is then the bare id). */
  suppression?: 'local' | 'distant';
}

/** Merge result of one table. */
export interface FusionPaquet {
  /** Package records this device lacks. */
  ajoutes: Fiche[];
  /** Package records based on the local ones they replace. */
  remplaces: Fiche[];
  conflits: ConflitPaquet[];
}

/** What the export and the import need of the local database (the `RecordStore`). */
export interface StockagePaquet {
  lireTable<T = Fiche>(table: string): Promise<T[]>;
  lireTombstones(): Promise<Tombstone[]>;
  appliquerTombstones(recus: readonly Tombstone[], utilisateur: string): Promise<{ supprimes: number; conflits: ConflitPaquet[] }>;
  /** The engine's write command over several records of one table. */
  ecrireLot(table: string, demandes: readonly DemandeEcriture[], options: OptionsEcriture): Promise<IssueEcriture[]>;
  lireMeta<V = unknown>(cle: string): Promise<V | undefined>;
  ecrireMeta(cle: string, valeur: unknown): Promise<void>;
}

// ---- Export ------------------------------------------------------------------------

/** "sync-xov-{milliseconds since 1970}.json". */
export function nomFichierPaquet(maintenant: Date = new Date()): string {
  return `sync-${CODE_PRODUIT_PAQUET}-${maintenant.getTime()}.json`;
}

/**
 * This device's identifier: twelve hexadecimal characters drawn once and kept
 * in `meta`, so that every package of one device names the same sender.
 * It is only shown, never interpreted.
 */
export async function identifiantAppareil(store: Pick<StockagePaquet, 'lireMeta' | 'ecrireMeta'>, uuid: () => string = nouvelUuid): Promise<string> {
  const garde = await store.lireMeta<unknown>(CLE_META_APPAREIL);
  if (typeof garde === 'string' && garde !== '') return garde;
  const nouveau = uuid().replace(/-/g, '').slice(0, 12);
  await store.ecrireMeta(CLE_META_APPAREIL, nouveau);
  return nouveau;
}

/** The package of the local database: every module's non-training records, in catalogue order, and the tombstones. */
export async function construirePaquet(store: StockagePaquet, maintenant: Date = new Date()): Promise<PaquetSync> {
  const appareil = await identifiantAppareil(store);
  const tables: Record<string, Fiche[]> = {};
  const presents = new Set<string>();
  for (const module of catalogue) {
    const fiches = await store.lireTable<Fiche>(module.table);
    for (const f of fiches) presents.add(cleTombstone({ table: module.table, id: String(f.id) }));
    tables[module.table] = fiches.filter((f) => f.est_formation !== true && f.est_exemple !== true);
  }
  // A record held again after its deletion is not sent with its own tombstone.
  const tombstones = (await store.lireTombstones()).filter((t) => !presents.has(cleTombstone(t)));
  return {
    version_format: VERSION_FORMAT_PAQUET,
    appareil_emetteur: appareil,
    genere_le: horodatageIso(maintenant),
    tables,
    tombstones,
  };
}

export interface ResultatExportPaquet {
  ok: boolean;
  message: string;
  /** Tombstones written into the package. */
  suppressions: number;
}

/** Builds the package, saves it as "sync-xov-{ms}.json" and reports. */
export async function exporterPaquet(
  store: StockagePaquet,
  enregistrer: EnregistreurFichier,
  maintenant: Date = new Date(),
): Promise<ResultatExportPaquet> {
  const paquet = await construirePaquet(store, maintenant);
  const contenu = base64Octets(new TextEncoder().encode(JSON.stringify(paquet, null, 2)));
  const r = await enregistrer(nomFichierPaquet(maintenant), TYPE_MIME_PAQUET, contenu);
  const n = paquet.tombstones.length;
  if (!r.ok) return { ok: false, message: r.message, suppressions: n };
  return { ok: true, message: `Paquet de synchronisation exporté (incluant ${n} suppression(s)). ${r.message}`, suppressions: n };
}

// ---- Merge ---------------------------------------------------------------------------

/** Bookkeeping fields: two records differing only there hold the same content. */
const CHAMPS_NON_COMPARES = new Set(['modifie_le', 'cree_le', 'op_uuid', 'op_uuid_base', 'version_enregistrement']);

function memeValeur(a: unknown, b: unknown): boolean {
  if (a === b) return true;
  if (typeof a === 'object' && typeof b === 'object' && a !== null && b !== null) return JSON.stringify(a) === JSON.stringify(b);
  return false;
}

/** Same content: every field equal except the bookkeeping ones (times, change identities, version). */
export function memeContenu(a: Record<string, unknown>, b: Record<string, unknown>): boolean {
  const cles = new Set([...Object.keys(a), ...Object.keys(b)]);
  for (const cle of cles) {
    if (!CHAMPS_NON_COMPARES.has(cle) && !memeValeur(a[cle], b[cle])) return false;
  }
  return true;
}

function changement(f: Record<string, unknown>, cle: 'op_uuid' | 'op_uuid_base'): string {
  const v = f[cle];
  return typeof v === 'string' ? v : '';
}

/**
 * Merges the package's records of one table into the local ones (training
 * records included). Each id counts once (its first occurrence); examples
 * and records this device deleted (`supprimes`: tombstone keys) are left out.
 * A record this device lacks is added; a record based on the local one
 * replaces it; a local record based on the package's stays; the same change
 * or the same content changes nothing; anything else is a conflict.
 */
export function fusionnerTable(
  locales: readonly Fiche[],
  distantes: readonly Fiche[],
  table: string,
  supprimes: ReadonlyMap<string, Tombstone> | ReadonlySet<string> = new Map(),
): FusionPaquet {
  const parId = new Map<string, Fiche>();
  for (const f of locales) parId.set(String(f.id), f);
  const vus = new Set<string>();
  const fusion: FusionPaquet = { ajoutes: [], remplaces: [], conflits: [] };
  for (const distante of distantes) {
    const id = String(distante.id);
    if (vus.has(id)) continue;
    vus.add(id);
    if (distante.est_exemple === true) continue;
    const cle = cleTombstone({ table, id });
    if (supprimes.has(cle)) {
      // Deleted here: the very version deleted stays deleted; a version changed
      // since (another identity, or changed after the deletion) is the user's choice.
      const tombstone = supprimes instanceof Map ? (supprimes.get(cle) as Tombstone | undefined) : undefined;
      if (tombstone && !supprimeeParTombstone(distante, tombstone)) {
        fusion.conflits.push({ table, id, local: { id }, distant: distante, source: 'paquet', suppression: 'local' });
      }
      continue;
    }
    const locale = parId.get(id);
    if (!locale) {
      fusion.ajoutes.push(distante);
      continue;
    }
    if (locale.est_formation === true) {
      // A training record never holds back the real record with its id.
      fusion.remplaces.push(distante);
      continue;
    }
    const opLocal = changement(locale, 'op_uuid');
    const opDistant = changement(distante, 'op_uuid');
    if ((opLocal !== '' && opLocal === opDistant) || memeContenu(locale, distante)) continue;
    if (opLocal !== '' && changement(distante, 'op_uuid_base') === opLocal) fusion.remplaces.push(distante);
    else if (opDistant !== '' && changement(locale, 'op_uuid_base') === opDistant) continue;
    else fusion.conflits.push({ table, id, local: locale, distant: distante, source: 'paquet' });
  }
  return fusion;
}

// ---- Import ----------------------------------------------------------------------------

export interface OptionsImportPaquet {
  store: StockagePaquet;
  /** Signed-in identifier, author of the deletions' journal entry ("proprietaire" when empty). */
  utilisateur: string;
  /** Appends the conflicts to the device's conflict list (which opens the dialog). */
  ajouterConflits(conflits: ConflitPaquet[]): Promise<unknown>;
  /** Told from time to time how many of the package's records have been examined and written. */
  progression?: (faites: number, total: number) => void;
  /** The time of the import (tests fix it). */
  maintenant?: Date;
}

/** The refusal of a package older than the deletions remembered. */
export function messagePaquetTropAncien(genereLe: string): string {
  const d = new Date(genereLe);
  const deux = (n: number) => String(n).padStart(2, '0');
  const date = Number.isNaN(d.getTime()) ? genereLe : `${deux(d.getDate())}/${deux(d.getMonth() + 1)}/${d.getFullYear()}`;
  return `Paquet trop ancien (généré le ${date}) : les suppressions de plus de ${HORIZON_TOMBSTONES_JOURS / 365} ans ne sont plus connues et ses fiches pourraient réapparaître. Exportez un paquet récent depuis l'autre appareil.`;
}

export interface ResultatImportPaquet {
  ok: boolean;
  message: string;
  ajoutes: number;
  misAJour: number;
  supprimes: number;
  conflits: number;
  /** Package records refused by the write command (invalid values, version or identity). */
  ignores: number;
}

/** A usable record: an object with a non-empty text `id` (the table's key). */
function estFiche(v: unknown): v is Fiche {
  return estObjet(v) && typeof v.id === 'string' && v.id !== '';
}

/** The module tables the package holds as lists, in catalogue order; null when a record has no usable id. */
function tablesDuPaquet(paquet: Record<string, unknown>): { table: string; fiches: Fiche[] }[] | null {
  const tables = estObjet(paquet.tables) ? paquet.tables : {};
  const resultat: { table: string; fiches: Fiche[] }[] = [];
  for (const module of catalogue) {
    const liste = tables[module.table];
    if (!Array.isArray(liste)) continue;
    if (!liste.every(estFiche)) return null;
    resultat.push({ table: module.table, fiches: liste });
  }
  return resultat;
}

function rapport(r: Omit<ResultatImportPaquet, 'ok' | 'message'>): string {
  const base = `${r.ajoutes} ajouté(s), ${r.misAJour} mis à jour, ${r.supprimes} supprimé(s), ${r.conflits} conflit(s) à arbitrer.`;
  return r.ignores > 0 ? `${base} ${r.ignores} fiche(s) invalide(s) ignorée(s).` : base;
}

/**
 * Applies a chosen package file and reports. A file that is not a package
 * changes nothing. A storage error stops the import: what was already
 * deleted or written stays (each table's writes are one transaction), the
 * conflicts found so far still reach the list, and the report says the
 * synchronisation was interrupted, with what it had done.
 */
export async function importerPaquet(fichier: Blob, options: OptionsImportPaquet): Promise<ResultatImportPaquet> {
  const bilan = { ajoutes: 0, misAJour: 0, supprimes: 0, conflits: 0, ignores: 0 };
  let paquet: unknown;
  try {
    paquet = await lireFichierPaquet(fichier);
  } catch {
    return { ok: false, message: MESSAGE_PAQUET_INVALIDE, ...bilan };
  }
  const tables = estObjet(paquet) ? tablesDuPaquet(paquet) : null;
  if (!estObjet(paquet) || !tables) return { ok: false, message: MESSAGE_PAQUET_INVALIDE, ...bilan };

  // Deletions older than the horizon are forgotten: an older package could bring their records back.
  if (paquetTropAncien(paquet.genere_le, options.maintenant ?? new Date())) {
    return { ok: false, message: messagePaquetTropAncien(String(paquet.genere_le)), ...bilan };
  }

  const { store } = options;
  const conflits: ConflitPaquet[] = [];
  let erreur: unknown = null;
  try {
    if (Array.isArray(paquet.tombstones) && paquet.tombstones.length > 0) {
      const application = await store.appliquerTombstones(paquet.tombstones as Tombstone[], options.utilisateur || 'proprietaire');
      bilan.supprimes = application.supprimes;
      conflits.push(...application.conflits);
    }
    const supprimes = new Map((await store.lireTombstones()).map((t) => [cleTombstone(t), t]));
    const enConflit = new Set(conflits.map((c) => cleTombstone(c)));
    // The package's own deletions: its records of those ids are not brought back.
    if (Array.isArray(paquet.tombstones)) {
      for (const t of tombstonesValides(paquet.tombstones)) if (!enConflit.has(cleTombstone(t)) && !supprimes.has(cleTombstone(t))) supprimes.set(cleTombstone(t), { ...t, op_uuid: undefined, deleted_at: '' });
    }
    const total = tables.reduce((n, t) => n + t.fiches.length, 0);
    let examinees = 0;
    options.progression?.(0, total);
    for (const { table, fiches } of tables) {
      const locales = await store.lireTable<Fiche>(table);
      const fusion = fusionnerTable(locales, fiches, table, supprimes);
      const parId = new Map(locales.map((f) => [String(f.id), f]));
      const aEcrire = [...fusion.ajoutes, ...fusion.remplaces];
      const demandes = aEcrire.map((f) => {
        const locale = parId.get(String(f.id));
        return { valeurs: f, lu: locale ? lectureDe(locale) : null };
      });
      const avant = examinees;
      const progression = options.progression
        ? (faites: number, sur: number) => options.progression?.(avant + Math.round((faites / Math.max(sur, 1)) * fiches.length), total)
        : undefined;
      const issues = await store.ecrireLot(table, demandes, {
        utilisateur: options.utilisateur || 'proprietaire',
        journal: false,
        copie: true,
        progression,
      });
      examinees += fiches.length;
      options.progression?.(examinees, total);
      issues.forEach((issue, i) => {
        if (issue.statut === 'ecrite') {
          if (issue.creee) bilan.ajoutes += 1;
          else bilan.misAJour += 1;
        } else if (issue.statut === 'refusee') bilan.ignores += 1;
        else if (issue.statut === 'conflit' && issue.stockee) {
          // Changed here between the merge and the write: the user decides.
          conflits.push({ table, id: issue.stockee.id, local: issue.stockee, distant: aEcrire[i], source: 'paquet' });
        }
      });
      conflits.push(...fusion.conflits);
    }
  } catch (e) {
    erreur = e;
  }
  bilan.conflits = conflits.length;
  if (conflits.length > 0) {
    try {
      await options.ajouterConflits(conflits);
    } catch (e) {
      erreur ??= e;
    }
  }
  if (erreur !== null) {
    return {
      ok: false,
      message: `Synchronisation interrompue par une erreur d'enregistrement (${texteErreur(erreur)}). Déjà appliqué : ${rapport(bilan)}`,
      ...bilan,
    };
  }
  return { ok: true, message: `Synchronisation : ${rapport(bilan)}`, ...bilan };
}
