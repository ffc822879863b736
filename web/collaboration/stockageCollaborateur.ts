// What a collaborator device keeps in the browser: the session token (session
// storage: gone with the tab) and the queue of changes made while the main
// device could not be reached (local storage: survives reloads and sessions).
// Storage that cannot be read behaves as a missing token and an empty queue;
// a queue that cannot be written is reported, so that an offline change is
// never announced as saved when it was not.

import { estObjet } from '../engine/objets';
import { effacer, ecrireTexte, lireJson, lireTexte, stockageNavigateur, type Stockage } from '../preferences/stockageLocal';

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
  /**
   * Set when the change is handed over by another person of a shared device (its author's
   * account `id`): the main device then only lists it for the owner to apply or set aside.
   */
  remise_de?: string;
}

export type { Stockage };
export { stockageNavigateur };

// ---- Token ------------------------------------------------------------------------

export function lireJeton(stockage: Stockage | null = stockageNavigateur('sessionStorage')): string {
  return lireTexte(CLE_JETON, stockage) ?? '';
}

/** Stores the token; an empty or missing one erases it. */
export function ecrireJeton(jeton: string | null | undefined, stockage: Stockage | null = stockageNavigateur('sessionStorage')): boolean {
  return jeton ? ecrireTexte(CLE_JETON, jeton, stockage) : effacer(CLE_JETON, stockage);
}

// ---- Offline queue ----------------------------------------------------------------------

/** The queue, oldest first; missing, not JSON or not a list reads as empty. Non-objects are skipped. */
export function lireFileAttente(stockage: Stockage | null = stockageNavigateur('localStorage')): ChangementWifi[] {
  const valeur = lireJson(CLE_FILE_ATTENTE, stockage);
  return Array.isArray(valeur) ? (valeur.filter(estObjet) as unknown as ChangementWifi[]) : [];
}

/** Stores the whole queue; false when the storage refused it (quota, private browsing). */
export function ecrireFileAttente(
  file: readonly ChangementWifi[],
  stockage: Stockage | null = stockageNavigateur('localStorage'),
): boolean {
  return ecrireTexte(CLE_FILE_ATTENTE, JSON.stringify(file), stockage);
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

// ---- Refused changes --------------------------------------------------------------------

/** Local storage key of the queued changes the server refused: kept for the person to read, copy and retry. */
export const CLE_REFUS = 'talmeo-wifi-refus';

/** A queued change the server refused, with its answer and when. */
export interface ChangementRefuse {
  changement: ChangementWifi;
  erreur: string;
  refuse_le: string;
}

export function lireRefus(stockage: Stockage | null = stockageNavigateur('localStorage')): ChangementRefuse[] {
  const valeur = lireJson(CLE_REFUS, stockage);
  if (!Array.isArray(valeur)) return [];
  return valeur.filter((r): r is ChangementRefuse => estObjet(r) && estObjet(r.changement) && typeof r.changement.op_uuid === 'string');
}

/** Stores the whole list; false when the storage refused it. */
export function ecrireRefus(liste: readonly ChangementRefuse[], stockage: Stockage | null = stockageNavigateur('localStorage')): boolean {
  return ecrireTexte(CLE_REFUS, JSON.stringify(liste), stockage);
}
