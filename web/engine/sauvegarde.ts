// Encrypted backups: the export document, its AES-256-GCM container (key
// from PBKDF2-SHA-256 over the passphrase) and the file that carries it.
// Everything here is plain WebCrypto and text, usable in the page, in a
// Worker and in Node.

import { IDENTIFIANT_PAQUET } from './base';
import { catalogue } from './catalogue';
import { CODE_PRODUIT as CODE_PRODUIT_APPLICATION } from '../identite';

export const ITERATIONS_SAUVEGARDE = 600_000;
/** Refused above this: a forged file must not keep the device busy for hours. */
export const ITERATIONS_MAX = 10_000_000;
export const LONGUEUR_SEL = 16;
export const LONGUEUR_IV = 12;
export const LONGUEUR_PHRASE_MIN = 6;
export const TYPE_MIME_SAUVEGARDE = 'application/json';
/** Product code of file names. */
export const CODE_PRODUIT = CODE_PRODUIT_APPLICATION.toLowerCase();

export const ERREUR_PHRASE_COURTE = 'La phrase de sauvegarde doit contenir au moins 6 caractères.';
export const ERREUR_CONTENEUR = 'Fichier de sauvegarde invalide.';

/** The file's content. */
export interface ConteneurSauvegarde {
  version: number;
  algorithme: string;
  kdf: string;
  iterations: number;
  sel: number[];
  iv: number[];
  donnees: number[];
}

/** Length in characters (code points), as a person counts them. */
export function longueurPhrase(phrase: string): number {
  return [...phrase].length;
}

export function phraseAcceptable(phrase: unknown): phrase is string {
  return typeof phrase === 'string' && longueurPhrase(phrase) >= LONGUEUR_PHRASE_MIN;
}

/** "xov-sauvegarde-{ms}.talmeo.json". */
export function nomFichierSauvegarde(maintenantMs: number = Date.now()): string {
  return `${CODE_PRODUIT}-sauvegarde-${Math.trunc(maintenantMs)}.talmeo.json`;
}

/**
 * The plain export document, keys in order: application, export time, the
 * profile in use, then one list per module table in catalogue order.
 */
export function construireDocumentExport(
  structure: unknown,
  tables: Readonly<Record<string, readonly unknown[]>>,
  exporteLe: string,
): Record<string, unknown> {
  const document: Record<string, unknown> = {
    application: IDENTIFIANT_PAQUET,
    exporte_le: exporteLe,
    structure,
  };
  for (const module of catalogue) document[module.table] = tables[module.table] ?? [];
  return document;
}

function sousCrypto(): SubtleCrypto {
  const subtle = globalThis.crypto?.subtle;
  if (!subtle) throw new Error('Chiffrement indisponible sur cet appareil (contexte non sécurisé).');
  return subtle;
}

async function deriverCle(phrase: string, sel: Uint8Array, iterations: number): Promise<CryptoKey> {
  const subtle = sousCrypto();
  const base = await subtle.importKey('raw', new TextEncoder().encode(phrase), 'PBKDF2', false, ['deriveKey']);
  return subtle.deriveKey(
    { name: 'PBKDF2', hash: 'SHA-256', salt: sel as BufferSource, iterations },
    base,
    { name: 'AES-GCM', length: 256 },
    false,
    ['encrypt', 'decrypt'],
  );
}

/** Encrypts the compact JSON of the document; fresh salt and IV each time. */
export async function chiffrerSauvegarde(
  document: unknown,
  phrase: string,
  iterations: number = ITERATIONS_SAUVEGARDE,
): Promise<ConteneurSauvegarde> {
  return versConteneur(await chiffrerOctets(document, phrase, iterations));
}

/** The container with its byte fields still as byte arrays (cheaper for large files). */
export interface ConteneurBrut {
  iterations: number;
  sel: Uint8Array;
  iv: Uint8Array;
  donnees: Uint8Array;
}

export async function chiffrerOctets(document: unknown, phrase: string, iterations: number = ITERATIONS_SAUVEGARDE): Promise<ConteneurBrut> {
  return (await chiffrerAvecClair(document, phrase, iterations)).brut;
}

/** The container and the plain bytes it holds (the compact JSON of the document, UTF-8). */
export async function chiffrerAvecClair(
  document: unknown,
  phrase: string,
  iterations: number = ITERATIONS_SAUVEGARDE,
): Promise<{ brut: ConteneurBrut; clair: Uint8Array }> {
  if (!phraseAcceptable(phrase)) throw new Error(ERREUR_PHRASE_COURTE);
  const sel = crypto.getRandomValues(new Uint8Array(LONGUEUR_SEL));
  const iv = crypto.getRandomValues(new Uint8Array(LONGUEUR_IV));
  const cle = await deriverCle(phrase, sel, iterations);
  const clair = new TextEncoder().encode(JSON.stringify(document));
  const chiffre = await sousCrypto().encrypt({ name: 'AES-GCM', iv: iv as BufferSource, tagLength: 128 }, cle, clair as BufferSource);
  return { brut: { iterations, sel, iv, donnees: new Uint8Array(chiffre) }, clair };
}

/** A key derived once from the passphrase, with the salt it was derived with. */
export interface CleDerivee {
  sel: Uint8Array;
  /** The 32 bytes of PBKDF2-SHA-256(passphrase, sel, iterations). */
  cle: Uint8Array;
  iterations: number;
}

/**
 * Derives the key of `chiffrerAvecCle` from the passphrase and a fresh salt.
 * Files encrypted with it carry that salt, so the passphrase alone opens
 * them with `dechiffrerSauvegarde`, as any other backup.
 */
export async function deriverCleSauvegarde(phrase: string, iterations: number = ITERATIONS_SAUVEGARDE): Promise<CleDerivee> {
  if (!phraseAcceptable(phrase)) throw new Error(ERREUR_PHRASE_COURTE);
  const subtle = sousCrypto();
  const sel = crypto.getRandomValues(new Uint8Array(LONGUEUR_SEL));
  const base = await subtle.importKey('raw', new TextEncoder().encode(phrase), 'PBKDF2', false, ['deriveBits']);
  const bits = await subtle.deriveBits({ name: 'PBKDF2', hash: 'SHA-256', salt: sel as BufferSource, iterations }, base, 256);
  return { sel, cle: new Uint8Array(bits), iterations };
}

function cleAes(cle: Uint8Array): Promise<CryptoKey> {
  return sousCrypto().importKey('raw', cle as BufferSource, { name: 'AES-GCM' }, false, ['encrypt', 'decrypt']);
}

/** `chiffrerAvecClair` with a key already derived: its salt, a fresh IV. */
export async function chiffrerAvecCle(document: unknown, derivee: CleDerivee): Promise<{ brut: ConteneurBrut; clair: Uint8Array }> {
  if (derivee.sel.length !== LONGUEUR_SEL || derivee.cle.length !== 32) throw new Error('Clé de sauvegarde invalide.');
  const iv = crypto.getRandomValues(new Uint8Array(LONGUEUR_IV));
  const clair = new TextEncoder().encode(JSON.stringify(document));
  const chiffre = await sousCrypto().encrypt({ name: 'AES-GCM', iv: iv as BufferSource, tagLength: 128 }, await cleAes(derivee.cle), clair as BufferSource);
  return { brut: { iterations: derivee.iterations, sel: derivee.sel, iv, donnees: new Uint8Array(chiffre) }, clair };
}

/** Decrypts a file's bytes with a derived key (its read-back check); rejects on any failure. */
export async function dechiffrerOctetsAvecCle(octets: Uint8Array, cle: Uint8Array): Promise<Uint8Array> {
  const lu = lireOctetsConteneur(octets);
  const c = lu.conteneur as Record<string, unknown>;
  const iv = octetsDe(c.iv, LONGUEUR_IV);
  const donnees = lu.donnees ?? octetsDe(c.donnees);
  return new Uint8Array(await sousCrypto().decrypt({ name: 'AES-GCM', iv: iv as BufferSource, tagLength: 128 }, await cleAes(cle), donnees as BufferSource));
}

function versConteneur(brut: ConteneurBrut): ConteneurSauvegarde {
  return {
    version: 1,
    algorithme: 'AES-256-GCM',
    kdf: 'PBKDF2-SHA-256',
    iterations: brut.iterations,
    sel: Array.from(brut.sel),
    iv: Array.from(brut.iv),
    donnees: Array.from(brut.donnees),
  };
}

/** The container's text before the data bytes, and after them. */
function bordsConteneur(brut: ConteneurBrut): [string, string] {
  const tete = [
    '{',
    '  "version": 1,',
    '  "algorithme": "AES-256-GCM",',
    '  "kdf": "PBKDF2-SHA-256",',
    `  "iterations": ${brut.iterations},`,
    `  "sel": [${brut.sel.join(',')}],`,
    `  "iv": [${brut.iv.join(',')}],`,
    '  "donnees": [',
  ].join('\n');
  return [tete, ']\n}'];
}

/**
 * The file's bytes (ASCII): the container's keys on their own lines with
 * two-space indentation, each byte list on one line (one number per line
 * would make the file three times larger again). The tens of millions of
 * data bytes are written digit by digit into one buffer, without building
 * a text of them first.
 */
export function octetsConteneur(brut: ConteneurBrut): Uint8Array {
  const [tete, queue] = bordsConteneur(brut).map((t) => new TextEncoder().encode(t));
  const donnees = brut.donnees;
  let taille = tete.length + queue.length + Math.max(0, donnees.length - 1);
  for (let i = 0; i < donnees.length; i++) {
    const o = donnees[i];
    taille += o >= 100 ? 3 : o >= 10 ? 2 : 1;
  }
  const sortie = new Uint8Array(taille);
  sortie.set(tete, 0);
  let n = tete.length;
  for (let i = 0; i < donnees.length; i++) {
    if (i > 0) sortie[n++] = 44; // ","
    const o = donnees[i];
    if (o >= 100) {
      sortie[n++] = 48 + Math.floor(o / 100);
      sortie[n++] = 48 + (Math.floor(o / 10) % 10);
    } else if (o >= 10) {
      sortie[n++] = 48 + Math.floor(o / 10);
    }
    sortie[n++] = 48 + (o % 10);
  }
  sortie.set(queue, n);
  return sortie;
}

/** The file's text (see `octetsConteneur`). */
export function texteConteneur(brut: ConteneurBrut): string {
  return new TextDecoder().decode(octetsConteneur(brut));
}

function octetsDe(valeur: unknown, longueur?: number): Uint8Array {
  if (!Array.isArray(valeur)) throw new Error(ERREUR_CONTENEUR);
  if (longueur !== undefined && valeur.length !== longueur) throw new Error(ERREUR_CONTENEUR);
  const octets = new Uint8Array(valeur.length);
  for (let i = 0; i < valeur.length; i++) {
    const n = valeur[i];
    if (typeof n !== 'number' || !Number.isInteger(n) || n < 0 || n > 255) throw new Error(ERREUR_CONTENEUR);
    octets[i] = n;
  }
  return octets;
}

function iterationsDe(valeur: unknown): number {
  if (valeur === undefined || valeur === null || valeur === 0) return ITERATIONS_SAUVEGARDE;
  if (typeof valeur !== 'number' || !Number.isInteger(valeur) || valeur < 1 || valeur > ITERATIONS_MAX) {
    throw new Error(ERREUR_CONTENEUR);
  }
  return valeur;
}

/**
 * Reads a byte list written as decimal numbers between `debut` and `fin`
 * (the brackets excluded) straight into bytes, without building an array of
 * millions of numbers first. Anything but numbers 0-255, commas and blanks
 * is refused.
 */
function octetsListe(source: Uint8Array | string, debut: number, fin: number): Uint8Array {
  const sortie = new Uint8Array(Math.floor((fin - debut + 1) / 2) + 1);
  const octets = typeof source === 'string' ? null : source;
  const texte = typeof source === 'string' ? source : '';
  let n = 0;
  let courant = -1;
  let clos = false; // blanks after a number: only a comma may follow
  for (let i = debut; i < fin; i++) {
    const c = octets ? octets[i] : texte.charCodeAt(i);
    if (c >= 48 && c <= 57) {
      if (clos) throw new Error(ERREUR_CONTENEUR);
      courant = courant < 0 ? c - 48 : courant * 10 + (c - 48);
      if (courant > 255) throw new Error(ERREUR_CONTENEUR);
    } else if (c === 44) {
      if (courant < 0) throw new Error(ERREUR_CONTENEUR);
      sortie[n++] = courant;
      courant = -1;
      clos = false;
    } else if (c === 32 || c === 10 || c === 13 || c === 9) {
      if (courant >= 0) clos = true;
    } else {
      throw new Error(ERREUR_CONTENEUR);
    }
  }
  if (courant >= 0) sortie[n++] = courant;
  else if (n > 0) throw new Error(ERREUR_CONTENEUR);
  return sortie.slice(0, n);
}

/**
 * The container of a file's text. The large `donnees` list is read apart
 * (see above); the rest goes through the JSON parser.
 */
export function lireTexteConteneur(texte: string): { conteneur: unknown; donnees?: Uint8Array } {
  const cle = /"donnees"\s*:\s*\[/.exec(texte);
  const fin = cle ? texte.indexOf(']', cle.index + cle[0].length) : -1;
  if (!cle || fin < 0) return { conteneur: JSON.parse(texte) };
  const debut = cle.index + cle[0].length;
  const conteneur: unknown = JSON.parse(`${texte.slice(0, debut)}]${texte.slice(fin + 1)}`);
  return { conteneur, donnees: octetsListe(texte, debut, fin) };
}

const CLE_DONNEES = new TextEncoder().encode('"donnees"');

/** Index just after `"donnees"`, blanks, ":", blanks and "[" in the file's bytes, or -1. */
function debutDonnees(octets: Uint8Array): number {
  const blanc = (c: number) => c === 32 || c === 10 || c === 13 || c === 9;
  for (let i = octets.indexOf(34); i >= 0; i = octets.indexOf(34, i + 1)) {
    let k = 0;
    while (k < CLE_DONNEES.length && octets[i + k] === CLE_DONNEES[k]) k++;
    if (k < CLE_DONNEES.length) continue;
    let j = i + k;
    while (blanc(octets[j])) j++;
    if (octets[j] !== 58) continue;
    j++;
    while (blanc(octets[j])) j++;
    if (octets[j] === 91) return j + 1;
  }
  return -1;
}

/**
 * The container of a file's bytes, as `lireTexteConteneur` reads its text,
 * without decoding tens of megabytes into a text first. Bytes that are not
 * valid UTF-8 are refused.
 */
export function lireOctetsConteneur(octets: Uint8Array): { conteneur: unknown; donnees?: Uint8Array } {
  const utf8 = new TextDecoder('utf-8', { fatal: true });
  const debut = debutDonnees(octets);
  const fin = debut < 0 ? -1 : octets.indexOf(93, debut);
  if (debut < 0 || fin < 0) return lireTexteConteneur(utf8.decode(octets));
  const conteneur: unknown = JSON.parse(`${utf8.decode(octets.subarray(0, debut))}]${utf8.decode(octets.subarray(fin + 1))}`);
  return { conteneur, donnees: octetsListe(octets, debut, fin) };
}

/**
 * Decrypts a container (an object, or the file's text or bytes) into the
 * plain bytes it holds. Wrong passphrase, altered bytes and malformed
 * containers all reject; `version`, `algorithme` and `kdf` are not checked.
 */
export async function dechiffrerOctets(conteneur: unknown, phrase: string): Promise<Uint8Array> {
  const lu =
    typeof conteneur === 'string'
      ? lireTexteConteneur(conteneur)
      : conteneur instanceof Uint8Array
        ? lireOctetsConteneur(conteneur)
        : { conteneur, donnees: undefined };
  const objet = lu.conteneur;
  if (typeof objet !== 'object' || objet === null || Array.isArray(objet)) throw new Error(ERREUR_CONTENEUR);
  const c = objet as Record<string, unknown>;
  const iterations = iterationsDe(c.iterations);
  const sel = octetsDe(c.sel);
  const iv = octetsDe(c.iv);
  if (iv.length === 0) throw new Error(ERREUR_CONTENEUR);
  const donnees = lu.donnees ?? octetsDe(c.donnees);
  const cle = await deriverCle(String(phrase ?? ''), sel, iterations);
  return new Uint8Array(await sousCrypto().decrypt({ name: 'AES-GCM', iv: iv as BufferSource, tagLength: 128 }, cle, donnees as BufferSource));
}

/** Decrypts a container (see `dechiffrerOctets`) and parses the document. */
export async function dechiffrerSauvegarde(conteneur: unknown, phrase: string): Promise<unknown> {
  return JSON.parse(new TextDecoder('utf-8', { fatal: true }).decode(await dechiffrerOctets(conteneur, phrase)));
}
