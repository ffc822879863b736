// Appending conflicts found on the main device (sync package import) to its
// one shared list, the one the shell's dialog shows.

import type { RecordStore } from '../engine';
import { listeConflitsPrincipale, type ConflitSynchronisation } from './conflits';

/**
 * Appends conflicts at the end of the main device's list and stores it.
 * A list still empty in memory may not have read its stored copy yet: it
 * reads it first, so that conflicts deferred earlier are kept. (A list that
 * holds conflicts is never read again: the dialog may hold them.) False when
 * the list could not be stored.
 */
export async function ajouterConflitsAppareil(store: RecordStore, conflits: readonly ConflitSynchronisation[]): Promise<boolean> {
  const liste = listeConflitsPrincipale(store);
  if (liste.liste.length === 0) await liste.charger();
  return liste.ajouter(conflits);
}
