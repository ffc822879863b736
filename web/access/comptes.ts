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

/**
 * Changes some fields of the stored account with this `id`, read and written in one
 * transaction, so that fields changed meanwhile by someone else (a revocation, credentials
 * set at a first access on a phone) are kept. The stored account after the change, or
 * undefined when there is none with this id (nothing is written then).
 */
export async function modifierCompte(id: string, champs: Partial<Compte>, fabrique?: IDBFactory): Promise<Compte | undefined> {
  const db = await ouvrirBase(fabrique);
  try {
    const tx = db.transaction('comptes', 'readwrite');
    const table = tx.objectStore('comptes');
    const stocke = (await table.get(id)) as Compte | undefined;
    if (!stocke) {
      await tx.done;
      return undefined;
    }
    const modifie: Compte = { ...stocke, ...champs, id: stocke.id };
    await table.put(modifie);
    await tx.done;
    return modifie;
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
