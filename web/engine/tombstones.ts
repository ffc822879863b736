// Deletion markers kept so that deletions reach collaborator devices and sync
// packages. They are stored as one list under the meta key
// "tombstones_sync", at most one per table and id. A tombstone is kept for
// a stated horizon (two years) and dropped by age only, never by count: a
// device that still holds a deleted record brings it back only with a
// package older than the horizon, and such packages are refused.

import type { TransactionEcriture } from './base';
import { estTableModule } from './catalogue';
import type { Fiche, Tombstone } from './types';

export const CLE_META_TOMBSTONES = 'tombstones_sync';
/** How long a deletion is remembered, in days; packages older than this are refused. */
export const HORIZON_TOMBSTONES_JOURS = 730;
const HORIZON_MS = HORIZON_TOMBSTONES_JOURS * 24 * 3600 * 1000;

/** Whether a tombstone has outlived the horizon at `maintenant` (an unreadable date never has). */
export function tombstonePerimee(t: Pick<Tombstone, 'deleted_at'>, maintenant: Date): boolean {
  const quand = Date.parse(t.deleted_at);
  return Number.isFinite(quand) && maintenant.getTime() - quand > HORIZON_MS;
}

/** Whether a package generated at `genereLe` is older than the horizon at `maintenant`. */
export function paquetTropAncien(genereLe: unknown, maintenant: Date): boolean {
  return typeof genereLe === 'string' && tombstonePerimee({ deleted_at: genereLe }, maintenant);
}

/** Key of a tombstone: the table name, "|" and the id. */
export function cleTombstone(t: Pick<Tombstone, 'table' | 'id'>): string {
  return `${t.table}|${t.id}`;
}

/** A stored value read as a tombstone list: anything but a list is empty. */
export function commeListeTombstones(valeur: unknown): Tombstone[] {
  return Array.isArray(valeur) ? (valeur as Tombstone[]) : [];
}

/**
 * Merges received tombstones into a list: one whose key is present replaces
 * the present one in its place, any other is appended; those older than the
 * horizon at `maintenant` are dropped. Entries that are not objects carry no
 * key and are ignored.
 */
export function fusionnerListes(liste: readonly Tombstone[], recus: readonly Tombstone[], maintenant: Date = new Date()): Tombstone[] {
  const resultat = [...liste];
  const positions = new Map<string, number>();
  resultat.forEach((t, i) => {
    if (t && typeof t === 'object') positions.set(cleTombstone(t), i);
  });
  for (const t of recus) {
    if (!t || typeof t !== 'object') continue;
    const cle = cleTombstone(t);
    const position = positions.get(cle);
    if (position === undefined) {
      positions.set(cle, resultat.length);
      resultat.push(t);
    } else {
      resultat[position] = t;
    }
  }
  return resultat.filter((t) => !(t && typeof t === 'object' && tombstonePerimee(t, maintenant)));
}

/** The stored list, read inside `tx` (which includes `meta`). */
export async function lireTombstonesDans(tx: TransactionEcriture): Promise<Tombstone[]> {
  const paire = (await tx.objectStore('meta').get(CLE_META_TOMBSTONES)) as { valeur?: unknown } | undefined;
  return commeListeTombstones(paire?.valeur);
}

/** Replaces the stored list inside `tx`. */
export async function ecrireTombstonesDans(tx: TransactionEcriture, liste: readonly Tombstone[]): Promise<void> {
  await tx.objectStore('meta').put({ cle: CLE_META_TOMBSTONES, valeur: liste });
}

/**
 * The received tombstones that designate a module record: a module table and
 * a non-empty text id (bounded), each kept with text fields only. Anything
 * else (accounts, settings, malformed entries) is dropped.
 */
export function tombstonesValides(recus: unknown): Tombstone[] {
  if (!Array.isArray(recus)) return [];
  const valides: Tombstone[] = [];
  for (const t of recus as unknown[]) {
    if (!t || typeof t !== 'object') continue;
    const { table, id, deleted_at, deleted_by, op_uuid } = t as Record<string, unknown>;
    if (!estTableModule(table) || typeof id !== 'string' || id === '' || id.length > 200) continue;
    valides.push({
      table,
      id,
      deleted_at: typeof deleted_at === 'string' ? deleted_at.slice(0, 40) : '',
      deleted_by: typeof deleted_by === 'string' ? deleted_by.slice(0, 200) : '',
      ...(typeof op_uuid === 'string' && op_uuid !== '' && op_uuid.length <= 100 ? { op_uuid } : {}),
    });
  }
  return valides;
}

/**
 * Whether a tombstone deletes this record: the very version it deleted
 * (same identity), or, for a tombstone without identity, a record not
 * changed after the deletion.
 */
export function supprimeeParTombstone(fiche: Pick<Fiche, 'op_uuid' | 'modifie_le'>, t: Tombstone): boolean {
  if (t.op_uuid) return fiche.op_uuid === t.op_uuid;
  const modifiee = Date.parse(String(fiche.modifie_le ?? ''));
  const supprimee = Date.parse(t.deleted_at);
  return !(Number.isFinite(modifiee) && Number.isFinite(supprimee) && modifiee > supprimee);
}
