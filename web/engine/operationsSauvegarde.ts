// The two backup operations over a RecordStore: build, encrypt and encode the
// file; read, decrypt and restore it. They run in a Worker in the page (see
// sauvegardeArrierePlan.ts) and directly in tests.

import { catalogue } from './catalogue';
import { horodatageIso } from './identifiants';
import type { RecordStore, ResultatRestauration } from './recordStore';
import {
  chiffrerOctets,
  construireDocumentExport,
  dechiffrerSauvegarde,
  ITERATIONS_SAUVEGARDE,
  nomFichierSauvegarde,
  texteConteneur,
} from './sauvegarde';

export interface FichierSauvegarde {
  nomFichier: string;
  /** The file's text (ASCII). */
  texte: string;
}

/** Reads every module table, encrypts the export document and returns the file. */
export async function preparerSauvegarde(
  store: RecordStore,
  structure: unknown,
  phrase: string,
  maintenant: Date = new Date(),
  iterations: number = ITERATIONS_SAUVEGARDE,
): Promise<FichierSauvegarde> {
  const tables: Record<string, unknown[]> = {};
  for (const module of catalogue) tables[module.table] = await store.lireTable(module.table);
  const document = construireDocumentExport(structure, tables, horodatageIso(maintenant));
  const brut = await chiffrerOctets(document, phrase, iterations);
  return { nomFichier: nomFichierSauvegarde(maintenant.getTime()), texte: texteConteneur(brut) };
}

/**
 * Parses and decrypts the file, then restores it in one transaction.
 * Nothing is written unless decryption succeeded; any failure rejects.
 */
export async function restaurerSauvegarde(
  store: RecordStore,
  texte: string,
  phrase: string,
  utilisateur: string,
): Promise<ResultatRestauration> {
  const document = await dechiffrerSauvegarde(texte, phrase);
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
