// Reading and writing the `comptes` table. Writes go through a connection of
// their own on the same database: the RecordStore only reads accounts.

import { ouvrirBase } from '../engine/base';
import type { RecordStore } from '../engine';
import type { Compte } from './compte';

export const MESSAGE_PROPRIETAIRE_EXISTANT = 'Le compte Propriétaire existe déjà sur cet appareil.';

/** Every account, in storage order. */
export function lireComptes(store: RecordStore): Promise<Compte[]> {
  return store.lireComptes<Compte>();
}

/** Stores (creates or replaces) one account. */
export async function ecrireCompte(compte: Compte, fabrique?: IDBFactory): Promise<void> {
  const db = await ouvrirBase(fabrique);
  try {
    await db.put('comptes', compte);
  } finally {
    db.close();
  }
}

/** The accounts that may sign in. */
export function comptesActifs(comptes: readonly Compte[]): Compte[] {
  return comptes.filter((c) => c.actif === true);
}

/** The account with this identifier, compared lower-cased, active or not. */
export function trouverCompte(comptes: readonly Compte[], identifiant: string): Compte | undefined {
  const cherche = identifiant.trim().toLowerCase();
  return comptes.find((c) => String(c.identifiant ?? '').trim().toLowerCase() === cherche);
}
