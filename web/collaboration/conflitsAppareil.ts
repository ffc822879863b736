// The main device's one conflict list. Every producer (sync package import)
// and the dialog work on the same instance, so that a conflict appended by
// one is seen by the other and a later change never writes back a list that
// misses it. It is read from the `meta` table once, on first use.

import type { RecordStore } from '../engine';
import { depotConflitsMeta, ListeConflits, type ConflitSynchronisation } from './conflits';

const listes = new WeakMap<RecordStore, { liste: ListeConflits; chargee: Promise<void> }>();

/** The conflict list of this database, loaded from its stored copy. */
export async function listeConflitsAppareil(store: RecordStore): Promise<ListeConflits> {
  let entree = listes.get(store);
  if (!entree) {
    const liste = new ListeConflits(depotConflitsMeta(store));
    entree = { liste, chargee: liste.charger() };
    listes.set(store, entree);
    // A failed first read is tried again on the next use.
    entree.chargee.catch(() => listes.delete(store));
  }
  await entree.chargee;
  return entree.liste;
}

/** Appends conflicts at the end of the device's list (and stores it). False when the list could not be stored. */
export async function ajouterConflitsAppareil(store: RecordStore, conflits: readonly ConflitSynchronisation[]): Promise<boolean> {
  return (await listeConflitsAppareil(store)).ajouter(conflits);
}
