// Behaviour that the engine gives to a module description: default and
// automatic values, computed fields, indicators and validation on save.
// Everything here is pure; nothing touches storage.

import { dateDuJour, validerDate } from './dates';
import type { ModuleDefinition, Valeur, Valeurs } from './types';

/**
 * Automatic code: prefix, "-", current year, "-", last four digits of the
 * millisecond clock (they cycle every 10 seconds; codes are not unique).
 */
export function codeAutomatique(prefixe: string, maintenant: Date = new Date()): string {
  const fin = String(maintenant.getTime() % 10000).padStart(4, '0');
  return `${prefixe}-${maintenant.getFullYear()}-${fin}`;
}

/** Value a new record gets for a field without `auto`, by field type. */
function valeurParType(champ: ModuleDefinition['champs'][number], maintenant: Date): Valeur {
  switch (champ.type ?? 'texte') {
    case 'select':
    case 'statut':
      return champ.options?.[0] ?? '';
    case 'date':
      return dateDuJour(maintenant);
    case 'booleen':
      return true;
    default:
      return '';
  }
}

/**
 * Initial values of a new record: each field's `auto` result, otherwise its
 * type default; computed fields are then computed from those values.
 */
export function valeursParDefaut(module: ModuleDefinition, maintenant: Date = new Date()): Record<string, Valeur> {
  const valeurs: Record<string, Valeur> = {};
  for (const champ of module.champs) {
    valeurs[champ.cle] = champ.auto ? champ.auto(maintenant) : valeurParType(champ, maintenant);
  }
  return calculerChamps(module, valeurs) as Record<string, Valeur>;
}

/**
 * Copy of `valeurs` with every "calcule" field set, in declaration order, so
 * that a computed field sees the fresh values of those declared before it.
 */
export function calculerChamps<V extends Valeurs>(module: ModuleDefinition, valeurs: V): V & Record<string, Valeur> {
  const copie: Record<string, Valeur | undefined> = { ...valeurs };
  for (const champ of module.champs) {
    if (champ.type === 'calcule' && champ.calcule) copie[champ.cle] = champ.calcule(copie);
  }
  return copie as V & Record<string, Valeur>;
}

/** One figure per indicator, in the module's order. */
export function evaluerIndicateurs(module: ModuleDefinition, fiches: readonly Valeurs[]): number[] {
  return module.indicateurs.map((indicateur) => indicateur.formule(fiches));
}

/**
 * Records that indicators are computed over: the displayed records without
 * the examples, unless every displayed record is an example.
 */
export function fichesPourIndicateurs<T extends Valeurs>(affichees: readonly T[]): readonly T[] {
  const reelles = affichees.filter((f) => f.est_exemple !== true);
  return reelles.length > 0 ? reelles : affichees;
}

function estVide(valeur: unknown): boolean {
  return valeur === undefined || valeur === null || String(valeur).trim() === '';
}

/**
 * Field errors on save, keyed by field key; an empty map means the record
 * may be saved. Hidden fields are skipped; at most one message per field.
 */
export function validerChamps(module: ModuleDefinition, valeurs: Valeurs): Record<string, string> {
  const erreurs: Record<string, string> = {};
  for (const champ of module.champs) {
    if (champ.afficheSi && !champ.afficheSi(valeurs)) continue;
    const v = valeurs[champ.cle];
    const type = champ.type ?? 'texte';
    if (champ.obligatoire && estVide(v)) {
      erreurs[champ.cle] = `Le champ « ${champ.libelle} » est obligatoire.`;
    } else if (type === 'date' && !estVide(v)) {
      const resultat = validerDate(String(v));
      if (!resultat.valide && resultat.erreur) erreurs[champ.cle] = resultat.erreur;
    } else if ((type === 'entier' || type === 'montant') && !estVide(v) && Number(v) < 0) {
      erreurs[champ.cle] = `Le champ « ${champ.libelle} » ne peut pas être négatif.`;
    }
  }
  return erreurs;
}
