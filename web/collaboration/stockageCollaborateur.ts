// What a collaborator device keeps in the browser: the session token (session
// storage: gone with the tab) and the queue of changes made while the main
// device could not be reached (local storage: survives reloads and sessions).
// Storage that cannot be read behaves as a missing token and an empty queue;
// a queue that cannot be written is reported, so that an offline change is
// never announced as saved when it was not.

import { estObjet } from '../engine/objets';

/** Session storage key of the collaborator's session token. */
export const CLE_JETON = 'talmeo-wifi-secondary-token';
/** Local storage key of the offline queue. */
export const CLE_FILE_ATTENTE = 'talmeo-wifi-offline-queue';

/** One change waiting to be sent, and the body of a mutation request (without `force`). */
export interface ChangementWifi {
  op_uuid: string;
  type: 'upsert' | 'delete';
  table: string;
  record?: Record<string, unknown>;
  id?: string;
  base_version?: number;
  /** Identity (`op_uuid`) of the version the change was based on; absent for a creation. */
  base_op_uuid?: string;
  cree_le: string;
  /** Account (`id`) of the person who made the change: sent only under that person's session. */
  compte_id?: string;
}

/** The part of the Web Storage interface used here (tests pass their own). */
export type Stockage = Pick<Storage, 'getItem' | 'setItem' | 'removeItem'>;

/** The browser's storage of that name, or null where reaching it throws (private modes, sandboxes). */
export function stockageNavigateur(nom: 'localStorage' | 'sessionStorage'): Stockage | null {
  try {
    return (globalThis as unknown as Record<string, Stockage | undefined>)[nom] ?? null;
  } catch {
    return null;
  }
}

function lire(stockage: Stockage | null, cle: string): string | null {
  try {
    return stockage ? stockage.getItem(cle) : null;
  } catch {
    return null;
  }
}

/** True when the value was stored (or removed, for null). */
function ecrire(stockage: Stockage | null, cle: string, valeur: string | null): boolean {
  if (!stockage) return false;
  try {
    if (valeur === null) stockage.removeItem(cle);
    else stockage.setItem(cle, valeur);
    return true;
  } catch {
    return false;
  }
}

// ---- Token ------------------------------------------------------------------------

export function lireJeton(stockage: Stockage | null = stockageNavigateur('sessionStorage')): string {
  return lire(stockage, CLE_JETON) ?? '';
}

/** Stores the token; an empty or missing one erases it. */
export function ecrireJeton(jeton: string | null | undefined, stockage: Stockage | null = stockageNavigateur('sessionStorage')): boolean {
  return ecrire(stockage, CLE_JETON, jeton ? jeton : null);
}

// ---- Offline queue ----------------------------------------------------------------------

/** The queue, oldest first; missing, not JSON or not a list reads as empty. Non-objects are skipped. */
export function lireFileAttente(stockage: Stockage | null = stockageNavigateur('localStorage')): ChangementWifi[] {
  const brut = lire(stockage, CLE_FILE_ATTENTE);
  if (brut === null) return [];
  try {
    const valeur: unknown = JSON.parse(brut);
    return Array.isArray(valeur) ? (valeur.filter(estObjet) as unknown as ChangementWifi[]) : [];
  } catch {
    return [];
  }
}

/** Stores the whole queue; false when the storage refused it (quota, private browsing). */
export function ecrireFileAttente(
  file: readonly ChangementWifi[],
  stockage: Stockage | null = stockageNavigateur('localStorage'),
): boolean {
  return ecrire(stockage, CLE_FILE_ATTENTE, JSON.stringify(file));
}

export interface ResultatAjoutFile {
  /** The queue with the change at its end. */
  file: ChangementWifi[];
  /** False when the queue could not be stored: the change is then not kept. */
  enregistre: boolean;
}

/** Removes any queued change with the same `op_uuid`, appends this one at the end and stores the queue. */
export function ajouterFileAttente(
  changement: ChangementWifi,
  stockage: Stockage | null = stockageNavigateur('localStorage'),
): ResultatAjoutFile {
  const file = lireFileAttente(stockage).filter((c) => c.op_uuid !== changement.op_uuid);
  file.push(changement);
  return { file, enregistre: ecrireFileAttente(file, stockage) };
}
