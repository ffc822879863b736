// Helpers for writing module descriptions: a typed constructor that turns a
// misspelt field key into a type error, and the small formula vocabulary.

import { num } from '../nombres';
import type { DocumentDefinition, ModuleDefinition } from '../types';

/**
 * Declares a module. Field keys are inferred from `champs` only, so a key in
 * `colonnes`, `triDefaut`, `exemples` or a formula that is not a field fails
 * the type check.
 */
export function definirModule<const K extends string>(module: ModuleDefinition<K>): ModuleDefinition<K> {
  return module;
}

/** The larger of 0 and `n`: the catalogue's formulas never return a negative number. */
export function max0(n: number): number {
  return Math.max(0, n);
}

/** Sum of `valeur` over the records that `garder` accepts. */
export function sommeSi<T>(fiches: readonly T[], garder: (f: T) => boolean, valeur: (f: T) => number): number {
  let total = 0;
  for (const f of fiches) if (garder(f)) total += valeur(f);
  return total;
}

/** Number of records that `garder` accepts. */
export function compterSi<T>(fiches: readonly T[], garder: (f: T) => boolean): number {
  let n = 0;
  for (const f of fiches) if (garder(f)) n += 1;
  return n;
}

/** An A4 document that can be signed, as every document of the catalogue. */
export function documentA4(id: string, nom: string): DocumentDefinition {
  return { id, nom, format: 'A4', signable: true };
}

/** Quantity times unit price, never negative. */
export function totalLigne(quantite: unknown, prixUnitaire: unknown): number {
  return max0(num(quantite) * num(prixUnitaire));
}

export { num };
