// Reading and writing the `comptes` table. Writes go through a connection of
// their own on the same database (the RecordStore only reads accounts): one
// per database factory, opened at the first write and kept, dropped as soon
// as another page upgrades or deletes the database so that the next write
// opens a fresh one.

import { ouvrirBase, transactionEcriture, type Base } from '../engine/base';
import type { RecordStore } from '../engine';
import type { Compte } from './compte';

export const MESSAGE_PROPRIETAIRE_EXISTANT = 'Le compte Propriétaire existe déjà sur cet appareil.';

/** Every account, in storage order. */
export function lireComptes(store: RecordStore): Promise<Compte[]> {
  return store.lireComptes<Compte>();
}

const connexions = new WeakMap<IDBFactory, Promise<Base>>();

function connexionComptes(fabrique: IDBFactory | undefined): Promise<Base> {
  const f = fabrique ?? globalThis.indexedDB;
  if (!f) return ouvrirBase(f);
  const existante = connexions.get(f);
  if (existante) return existante;
  const ouverture = ouvrirBase(f).then((db) => {
    const oublier = () => {
      if (connexions.get(f) === ouverture) connexions.delete(f);
    };
    // ouvrirBase closes the connection on a version change; the browser may
    // also close it on its own (storage cleared): either way it is not reused.
    db.addEventListener('versionchange', oublier);
    db.addEventListener('close', oublier);
    return db;
  });
  connexions.set(f, ouverture);
  // A failed opening is not kept: the next write tries again.
  ouverture.catch(() => {
    if (connexions.get(f) === ouverture) connexions.delete(f);
  });
  return ouverture;
}

/** Stores (creates or replaces) one account. */
export async function ecrireCompte(compte: Compte, fabrique?: IDBFactory): Promise<void> {
  const db = await connexionComptes(fabrique);
  const tx = transactionEcriture(db, 'comptes');
  await tx.objectStore('comptes').put(compte);
  await tx.done;
}

/**
 * Changes some fields of the stored account with this `id`, read and written in one
 * transaction, so that fields changed meanwhile by someone else (a revocation, credentials
 * set at a first access on a phone) are kept. The stored account after the change, or
 * undefined when there is none with this id (nothing is written then).
 */
export async function modifierCompte(id: string, champs: Partial<Compte>, fabrique?: IDBFactory): Promise<Compte | undefined> {
  const db = await connexionComptes(fabrique);
  const tx = transactionEcriture(db, 'comptes');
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
