// Appending conflicts found on the main device (sync package import) to its
// one shared list, the one the shell's dialog shows.

import type { RecordStore } from '../engine';
import { listeConflitsPrincipale, type ConflitSynchronisation } from './conflits';

/**
 * Appends conflicts at the end of the main device's list and stores it (the
 * list reads its stored copy once, first, so that conflicts deferred
 * earlier and conflicts added at the same time are all kept). False when
 * the list could not be stored.
 */
export async function ajouterConflitsAppareil(store: RecordStore, conflits: readonly ConflitSynchronisation[]): Promise<boolean> {
  return listeConflitsPrincipale(store).ajouter(conflits);
}
