// The two backup operations over a RecordStore: build, encrypt and encode the
// file; read, decrypt and restore it. They run in a Worker in the page (see
// sauvegardeArrierePlan.ts) and directly in tests.

import { catalogue } from './catalogue';
import { horodatageIso } from './identifiants';
import type { RecordStore, ResultatRestauration } from './recordStore';
import {
  chiffrerAvecClair,
  dechiffrerOctets,
  construireDocumentExport,
  dechiffrerSauvegarde,
  ITERATIONS_SAUVEGARDE,
  nomFichierSauvegarde,
  octetsConteneur,
} from './sauvegarde';

export interface FichierSauvegarde {
  nomFichier: string;
  /** The file's bytes (ASCII). */
  octets: Uint8Array;
  /** The file's text. */
  readonly texte: string;
}

export const MESSAGE_RELECTURE_ECHOUEE = 'La sauvegarde produite ne se relit pas : aucun fichier enregistré.';

/** What a backup file holds, read without writing anything. */
export interface ApercuSauvegarde {
  /** Module tables present in the file. */
  tables: number;
  /** Records over those tables. */
  fiches: number;
}

/** Tables and records of a decrypted export document. */
export function apercuDocument(document: unknown): ApercuSauvegarde {
  const doc = typeof document === 'object' && document !== null ? (document as Record<string, unknown>) : {};
  let tables = 0;
  let fiches = 0;
  for (const module of catalogue) {
    const rangees = doc[module.table];
    if (!Array.isArray(rangees)) continue;
    tables += 1;
    fiches += rangees.length;
  }
  return { tables, fiches };
}

/**
 * Reads every module table in one transaction (a change arriving meanwhile
 * cannot make the file inconsistent), encrypts the export document, then
 * decrypts the file with the same passphrase and checks it gives back
 * exactly what was encrypted before handing the file over: a backup that
 * cannot be read back is never reported as created.
 */
export async function preparerSauvegarde(
  store: RecordStore,
  structure: unknown,
  phrase: string,
  maintenant: Date = new Date(),
  iterations: number = ITERATIONS_SAUVEGARDE,
): Promise<FichierSauvegarde> {
  const tables = await store.lireTablesEnsemble(catalogue.map((m) => m.table));
  const document = construireDocumentExport(structure, tables, horodatageIso(maintenant));
  const { brut, clair } = await chiffrerAvecClair(document, phrase, iterations);
  const octets = octetsConteneur(brut);
  // Read back: the file, decrypted with the passphrase, gives back the very
  // bytes that were encrypted (so every record of the document).
  let relu: Uint8Array;
  try {
    relu = await dechiffrerOctets(octets, phrase);
  } catch {
    throw new Error(MESSAGE_RELECTURE_ECHOUEE);
  }
  if (!memesOctets(relu, clair)) throw new Error(MESSAGE_RELECTURE_ECHOUEE);
  return {
    nomFichier: nomFichierSauvegarde(maintenant.getTime()),
    octets,
    get texte() {
      return new TextDecoder().decode(octets);
    },
  };
}

function memesOctets(a: Uint8Array, b: Uint8Array): boolean {
  if (a.length !== b.length) return false;
  for (let i = 0; i < a.length; i++) if (a[i] !== b[i]) return false;
  return true;
}

/** Decrypts a backup file (its text or bytes) and says what it holds, writing nothing; any failure rejects. */
export async function inspecterSauvegarde(fichier: string | Uint8Array, phrase: string): Promise<ApercuSauvegarde> {
  return apercuDocument(await dechiffrerSauvegarde(fichier, phrase));
}

/**
 * Parses and decrypts the file (its text or bytes), then restores it in one transaction.
 * Nothing is written unless decryption succeeded; any failure rejects.
 */
export async function restaurerSauvegarde(
  store: RecordStore,
  fichier: string | Uint8Array,
  phrase: string,
  utilisateur: string,
): Promise<ResultatRestauration> {
  const document = await dechiffrerSauvegarde(fichier, phrase);
  return store.restaurerTables(document, utilisateur || 'proprietaire');
}

const TRANCHE = 0x8000;

/** Standard base64 of an ASCII text (the container holds nothing else). */
export function base64Ascii(texte: string): string {
  const octets = new TextEncoder().encode(texte);
  const natif = (octets as Uint8Array & { toBase64?: () => string }).toBase64;
  if (typeof natif === 'function') return natif.call(octets);
  let sortie = '';
  // Slices of a multiple of 3 bytes encode without padding in the middle.
  const pas = TRANCHE * 3;
  for (let i = 0; i < octets.length; i += pas) {
    let binaire = '';
    const fin = Math.min(octets.length, i + pas);
    for (let j = i; j < fin; j += TRANCHE) binaire += String.fromCharCode(...octets.subarray(j, Math.min(fin, j + TRANCHE)));
    sortie += btoa(binaire);
  }
  return sortie;
}
