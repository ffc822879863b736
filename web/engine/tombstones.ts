// Deletion markers kept so that deletions reach collaborator devices and sync
// packages. They are stored as one list under the meta key
// "tombstones_sync", at most one per table and id, at most 2000.

import type { TransactionEcriture } from './base';
import { estTableModule } from './catalogue';
import type { Tombstone } from './types';

export const CLE_META_TOMBSTONES = 'tombstones_sync';
export const MAX_TOMBSTONES = 2000;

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
 * the present one in its place, any other is appended; the last 2000 are kept.
 * Entries that are not objects carry no key and are ignored.
 */
export function fusionnerListes(liste: readonly Tombstone[], recus: readonly Tombstone[]): Tombstone[] {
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
  return resultat.length > MAX_TOMBSTONES ? resultat.slice(resultat.length - MAX_TOMBSTONES) : resultat;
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
    const { table, id, deleted_at, deleted_by } = t as Record<string, unknown>;
    if (!estTableModule(table) || typeof id !== 'string' || id === '' || id.length > 200) continue;
    valides.push({
      table,
      id,
      deleted_at: typeof deleted_at === 'string' ? deleted_at.slice(0, 40) : '',
      deleted_by: typeof deleted_by === 'string' ? deleted_by.slice(0, 200) : '',
    });
  }
  return valides;
}
