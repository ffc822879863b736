// Amounts and number inputs: the one money formatter and the parsing and
// display rules of "entier", "decimal" and "montant" inputs.

import type { TypeChamp, Valeur } from './types';

/**
 * Reads a stored value as a number for formulas: an empty, non-numeric or
 * non-finite value counts as 0.
 */
export function num(valeur: unknown): number {
  if (typeof valeur === 'number') return Number.isFinite(valeur) ? valeur : 0;
  if (typeof valeur !== 'string' || valeur.trim() === '') return 0;
  const n = Number(valeur);
  return Number.isFinite(n) ? n : 0;
}

/** Groups the digits of a non-negative integer text by three with U+0020. */
function grouper(chiffres: string): string {
  return chiffres.replace(/\B(?=(\d{3})+(?!\d))/g, ' ');
}

/** Digits of the absolute value of an integer-valued number, without exponent notation. */
function chiffresEntier(n: number): string {
  return BigInt(Math.abs(n)).toString();
}

/**
 * Money text: rounded to an integer (halves towards +∞), grouped by three
 * with ordinary spaces, followed by one space and the currency.
 */
export function formaterMontant(valeur: unknown, devise = 'FCFA'): string {
  const n = typeof valeur === 'number' ? valeur : Number(valeur);
  const arrondi = Number.isFinite(n) ? Math.floor(n + 0.5) : 0;
  const signe = arrondi < 0 ? '-' : '';
  return `${signe}${grouper(chiffresEntier(arrondi))} ${devise}`;
}

/** Progress of a long job, "4 200 / 10 000": counts grouped by three with ordinary spaces, as amounts are. */
export function texteAvancement(faites: number, total: number): string {
  const entier = (n: number) => grouper(chiffresEntier(Math.max(0, Math.round(Number.isFinite(n) ? n : 0))));
  return `${entier(faites)} / ${entier(total)}`;
}

const FORMAT_DECIMAL = new Intl.NumberFormat('fr-FR', { maximumFractionDigits: 4, useGrouping: true });

/** Text shown in a number input for a value, its field type and focus state. */
export function formaterNombreSaisie(valeur: Valeur | undefined, type: TypeChamp, focus: boolean): string {
  if (valeur === undefined || valeur === null || valeur === '') return '';
  const brut = String(valeur);
  if (focus) return brut;
  const nettoye = brut.replace(/\s/g, '').replace(',', '.');
  const n = Number(nettoye);
  if (nettoye === '' || !Number.isFinite(n)) return brut;
  if (type === 'decimal') {
    // Intl writes narrow no-break spaces and may use U+2212: keep plain characters.
    return FORMAT_DECIMAL.format(n).replace(/\s/g, ' ').replace(/\u2212/g, '-');
  }
  const entier = Math.trunc(n);
  return `${entier < 0 ? '-' : ''}${grouper(chiffresEntier(entier))}`;
}

/**
 * Reads typed text as a number, or the empty text when nothing usable remains.
 * Without decimals any separator is dropped (12,5 gives 125).
 */
export function lireNombreSaisi(texte: string, decimales: boolean): number | '' {
  let s = String(texte ?? '').replace(/\s/g, '').replace(',', '.');
  s = decimales ? s.replace(/[^0-9.-]/g, '') : s.replace(/[^0-9-]/g, '');
  if (s === '' || s === '-' || s === '.' || s === '-.') return '';
  const n = Number(s);
  return Number.isFinite(n) ? n : '';
}
