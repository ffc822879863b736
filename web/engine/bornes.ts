// Bounds of one module record, read from bornesFiche.json: the host's build generates its
// own constants from the same file, so that a record the main device's write command takes
// is never refused by the collaboration server, and the other way round. Texts are measured
// in UTF-8 bytes on both sides.

import bornes from './bornesFiche.json';

/** Longest text value of one field, in UTF-8 bytes. */
export const TEXTE_OCTETS_MAX: number = bornes.texteOctetsMax;
/** Largest record (keys and texts in UTF-8 bytes, 24 per other value). */
export const FICHE_OCTETS_MAX: number = bornes.ficheOctetsMax;
/** Most keys of one record. */
export const CHAMPS_MAX: number = bornes.champsMax;
/** Longest key, in UTF-8 bytes. */
export const CLE_OCTETS_MAX: number = bornes.cleOctetsMax;
/** Longest identifier (id, op_uuid), in UTF-8 bytes. */
export const IDENTIFIANT_OCTETS_MAX: number = bornes.identifiantOctetsMax;

/** Length of a text in UTF-8 bytes (a lone surrogate counts as the 3 bytes of its replacement). */
export function octetsUtf8(texte: string): number {
  let n = 0;
  for (let i = 0; i < texte.length; i++) {
    const c = texte.charCodeAt(i);
    if (c < 0x80) n += 1;
    else if (c < 0x800) n += 2;
    else if (c >= 0xd800 && c <= 0xdbff && i + 1 < texte.length && (texte.charCodeAt(i + 1) & 0xfc00) === 0xdc00) {
      n += 4;
      i += 1;
    } else n += 3;
  }
  return n;
}

/** Size of a record as the server counts it: keys and texts in bytes, 24 for any other value. */
export function octetsFiche(fiche: Readonly<Record<string, unknown>>): number {
  let n = 0;
  for (const [cle, v] of Object.entries(fiche)) n += octetsUtf8(cle) + (typeof v === 'string' ? octetsUtf8(v) : 24);
  return n;
}
