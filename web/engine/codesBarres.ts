// Codes printed on medicine boxes, as a hand scanner types them: a GS1
// element string (DataMatrix: GTIN, expiry, lot, serial) in its raw form
// (fields separated by the GS character, ASCII 29), with or without a
// symbology prefix, or in its printed form with bracketed identifiers; or a
// plain EAN-13. Also the choice of the stock line a read code designates.

import { jourDePeremption, numeroJourLocal } from './alertesOfficine';
import { num } from './nombres';
import type { Fiche } from './types';

export const MESSAGE_CODE_ILLISIBLE = 'Code-barres illisible';
export const MESSAGE_LOT_PERIME = 'Lot périmé : ne pas délivrer';

/** Group separator ending a variable-length field of the raw form. */
const GS = '\u001d';
/** Longest code accepted: a DataMatrix on a box holds far less. */
const LONGUEUR_MAX = 200;

export interface CodeLu {
  /** GTIN on 14 digits (an EAN-13 gets a leading 0). */
  gtin: string;
  /** Expiry as "JJ/MM/AAAA", or null when the code carries none. */
  peremption: string | null;
  lot: string | null;
  serie: string | null;
}

export type LectureCode = { ok: true; code: CodeLu } | { ok: false; message: string };

const illisible: LectureCode = { ok: false, message: MESSAGE_CODE_ILLISIBLE };

/** GS1 check digit (mod 10, weights 3 and 1 from the right) of the digits before it. */
function cleGs1(chiffres: string): number {
  let somme = 0;
  for (let i = chiffres.length - 1, poids = 3; i >= 0; i -= 1, poids = 4 - poids) somme += Number(chiffres[i]) * poids;
  return (10 - (somme % 10)) % 10;
}

/** Whether a GTIN (8, 12, 13 or 14 digits) has the right check digit. */
export function gtinValide(gtin: string): boolean {
  if (!/^\d{8}$|^\d{12,14}$/.test(gtin)) return false;
  return cleGs1(gtin.slice(0, -1)) === Number(gtin[gtin.length - 1]);
}

/** Length of the application identifier starting the text (GS1 prefix table). */
function longueurIdentifiant(deux: string): number {
  const n = Number(deux);
  if (n <= 22 || n === 30 || n === 37 || n >= 90) return 2;
  if ((n >= 31 && n <= 36) || n === 39 || n === 43 || n === 70 || n === 72 || (n >= 80 && n <= 82)) return 4;
  return 3;
}

/** Data length of a fixed-length identifier, or null when the field runs up to GS or the end. */
function longueurFixe(ai: string): number | null {
  const deux = Number(ai.slice(0, 2));
  if (ai === '00') return 18;
  if (ai === '01' || ai === '02' || ai === '03') return 14;
  if (ai === '04') return 16;
  if (deux >= 11 && deux <= 19) return 6;
  if (ai === '20') return 2;
  if (deux >= 31 && deux <= 36) return 6;
  if (deux === 41) return 13;
  if (ai === '7003') return 10;
  return null;
}

/** Element strings of the raw form; null when it does not split into fields. */
function champsBruts(texte: string): [string, string][] | null {
  const champs: [string, string][] = [];
  let i = 0;
  while (i < texte.length) {
    if (texte[i] === GS) {
      i += 1;
      continue;
    }
    const deux = texte.slice(i, i + 2);
    if (!/^\d\d$/.test(deux)) return null;
    const ai = texte.slice(i, i + longueurIdentifiant(deux));
    if (!/^\d+$/.test(ai) || ai.length < longueurIdentifiant(deux)) return null;
    i += ai.length;
    const fixe = longueurFixe(ai);
    let valeur: string;
    if (fixe !== null) {
      valeur = texte.slice(i, i + fixe);
      if (valeur.length !== fixe) return null;
      i += fixe;
    } else {
      const fin = texte.indexOf(GS, i);
      valeur = texte.slice(i, fin === -1 ? texte.length : fin);
      i += valeur.length;
    }
    champs.push([ai, valeur]);
  }
  return champs;
}

/** Element strings of the printed form "(01)…(17)…(10)…"; null when it is not that form. */
function champsEntreParentheses(texte: string): [string, string][] | null {
  const champs: [string, string][] = [];
  const motif = /\((\d{2,4})\)([^()]*)/gy;
  let m: RegExpExecArray | null;
  let fin = 0;
  while ((m = motif.exec(texte)) !== null) {
    champs.push([m[1], m[2].replaceAll(GS, '')]);
    fin = motif.lastIndex;
  }
  return champs.length > 0 && fin === texte.length ? champs : null;
}

/**
 * The year of a two-digit "YY": the century that puts it nearest to the
 * current year, as GS1 reads dates (from 49 years back to 50 years ahead):
 * in 2026, "99" is 1999 and "76" is 2076.
 */
export function anneeGs1(yy: number, aujourdhui: Date = new Date()): number {
  const courante = aujourdhui.getFullYear();
  const siecle = Math.floor(courante / 100) * 100;
  const ecart = yy - (courante % 100);
  if (ecart >= 51) return siecle - 100 + yy;
  if (ecart <= -50) return siecle + 100 + yy;
  return siecle + yy;
}

/** "YYMMDD" as "JJ/MM/AAAA"; day 00 is the last day of the month. Null when not a date. */
function dateGs1(valeur: string, aujourdhui: Date): string | null {
  const m = /^(\d\d)(\d\d)(\d\d)$/.exec(valeur);
  if (!m) return null;
  const annee = anneeGs1(Number(m[1]), aujourdhui);
  const mois = Number(m[2]);
  let jour = Number(m[3]);
  if (mois < 1 || mois > 12) return null;
  const dernier = new Date(Date.UTC(annee, mois, 0)).getUTCDate();
  if (jour === 0) jour = dernier;
  if (jour > dernier) return null;
  return `${String(jour).padStart(2, '0')}/${String(mois).padStart(2, '0')}/${annee}`;
}

/** Text of a lot or serial field: 1 to 20 characters of GS1's character set 82. */
function texteChamp(valeur: string): string | null {
  return /^[!"%&'()*+,\-./0-9:;<=>?A-Z_a-z]{1,20}$/.test(valeur) ? valeur : null;
}

/** A plain EAN-13, UPC-A (12 digits) or EAN-8 as its GTIN-14, or null when its check digit is wrong. */
function gtinSimple(chiffres: string): string | null {
  return gtinValide(chiffres) ? chiffres.padStart(14, '0') : null;
}

/**
 * Reads a scanned code. Unknown identifiers are skipped; a GTIN with a wrong
 * check digit, an impossible date, an identifier given twice, a field that
 * does not read or a code without GTIN gives "Code-barres illisible".
 * Two-digit years are read in the century nearest to `aujourdhui`.
 */
export function lireCodeBarres(brut: string, aujourdhui: Date = new Date()): LectureCode {
  if (typeof brut !== 'string' || brut.length > LONGUEUR_MAX) return illisible;
  let texte = brut.replace(/[\r\n]+$/, '').trim();
  // Symbology identifiers: DataMatrix GS1, GS1-128, QR GS1, EAN-13 / UPC-A, EAN-8, GS1 DataBar.
  const prefixe = /^\](d2|C1|Q3|E0|E4|e0)/.exec(texte);
  if (prefixe) texte = texte.slice(3);
  // Some scanners send the leading FNC1 as a GS.
  texte = texte.replace(new RegExp(`^${GS}+`), '');
  if (texte === '') return illisible;

  const simple = prefixe?.[1] === 'E4' ? /^\d{8}$/ : prefixe?.[1] === 'E0' ? /^\d{12,13}$/ : prefixe ? null : /^\d{8}$|^\d{12,13}$/;
  if (simple?.test(texte)) {
    const gtin = gtinSimple(texte);
    return gtin ? { ok: true, code: { gtin, peremption: null, lot: null, serie: null } } : illisible;
  }
  if (prefixe?.[1] === 'E0' || prefixe?.[1] === 'E4') return illisible;
  const champs = texte.startsWith('(') ? champsEntreParentheses(texte) : champsBruts(texte);
  if (!champs) return illisible;
  const code: CodeLu = { gtin: '', peremption: null, lot: null, serie: null };
  const vus = new Set<string>();
  for (const [ai, valeur] of champs) {
    if (vus.has(ai)) return illisible;
    vus.add(ai);
    if (ai === '01') {
      if (!/^\d{14}$/.test(valeur) || !gtinValide(valeur)) return illisible;
      code.gtin = valeur;
    } else if (/^1[1-7]$/.test(ai)) {
      // Production, due, packaging, best-before, sell-by and expiry dates: all must read.
      const date = dateGs1(valeur, aujourdhui);
      if (date === null) return illisible;
      if (ai === '17') code.peremption = date;
    } else if (ai === '10' || ai === '21') {
      const t = texteChamp(valeur);
      if (t === null) return illisible;
      if (ai === '10') code.lot = t;
      else code.serie = t;
    }
  }
  return code.gtin === '' ? illisible : { ok: true, code };
}

/**
 * The texts a stock line's "Code CIP / Réf." may hold for this code: the
 * GTIN-14 and its shorter forms without leading zeros (GTIN-13, which for a
 * GTIN starting with 03400 is the CIP13 of the medicine; UPC-A; EAN-8).
 */
export function codesProduit(code: CodeLu): string[] {
  const formes = [code.gtin];
  for (const longueur of [13, 12, 8]) {
    if (/^0+$/.test(code.gtin.slice(0, 14 - longueur))) formes.push(code.gtin.slice(14 - longueur));
  }
  return formes;
}

/**
 * A product code as a key: spaces and case ignored, and a GTIN written on 8,
 * 12, 13 or 14 digits (with a right check digit) as its GTIN-14, so that
 * "3400935955838" and "03400935955838" are one product.
 */
export function cleCodeProduit(valeur: unknown): string {
  const texte = valeur === undefined || valeur === null ? '' : String(valeur).replace(/\s+/g, '').toLocaleUpperCase('fr');
  return /^\d{8}$|^\d{12,14}$/.test(texte) && gtinValide(texte) ? texte.padStart(14, '0') : texte;
}

function normaliser(valeur: unknown): string {
  return valeur === undefined || valeur === null ? '' : String(valeur).replace(/\s+/g, '').toLocaleUpperCase('fr');
}

/** Whether a stock line is of the scanned product. */
export function estDuProduit(lot: Fiche, code: CodeLu): boolean {
  const cle = cleCodeProduit(lot.code_produit);
  return cle !== '' && cle === code.gtin;
}

/** Whether the code's expiry is before today. */
export function codePerime(code: CodeLu, aujourdhui: Date = new Date()): boolean {
  const jour = code.peremption === null ? null : jourDePeremption(code.peremption);
  return jour !== null && jour < numeroJourLocal(aujourdhui);
}

/** The stock line of the scanned product with the scanned lot number, if both are there. */
export function lotDuCode(lots: readonly Fiche[], code: CodeLu): Fiche | null {
  if (code.lot === null) return null;
  const lot = normaliser(code.lot);
  return lots.find((f) => estDuProduit(f, code) && normaliser(f.numero_lot) === lot) ?? null;
}

/**
 * The line a sale of the scanned box draws from: the line of the scanned
 * lot when there is one, else the product's line that expires first among
 * those with stock, a readable date and not expired; null when none.
 */
export function lotPourVente(lots: readonly Fiche[], code: CodeLu, aujourdhui: Date = new Date()): Fiche | null {
  const exact = lotDuCode(lots, code);
  if (exact) return exact;
  const jourCourant = numeroJourLocal(aujourdhui);
  let meilleur: { fiche: Fiche; jour: number } | null = null;
  for (const f of lots) {
    if (!estDuProduit(f, code) || num(f.quantite_stock) <= 0) continue;
    const jour = jourDePeremption(f.date_peremption);
    if (jour === null || jour < jourCourant) continue;
    if (!meilleur || jour < meilleur.jour) meilleur = { fiche: f, jour };
  }
  return meilleur?.fiche ?? null;
}
