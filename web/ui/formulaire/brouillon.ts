// Draft of a new record: the values typed so far, kept in local storage per
// module and mode so that they survive leaving the form, the page and the
// sign-in. Storage failures are ignored: the form works without a draft.

import type { Valeur } from '../../engine';
import { estObjet } from '../../engine/objets';
import { effacer, ecrireJson, lireJson } from '../../preferences/stockageLocal';

export function cleBrouillon(moduleId: string, formation: boolean): string {
  return `talmeo-draft-${moduleId}-${formation ? 'form' : 'op'}`;
}

export function lireBrouillonFiche(moduleId: string, formation: boolean): Record<string, Valeur> {
  const lu = lireJson(cleBrouillon(moduleId, formation));
  return estObjet(lu) ? (lu as Record<string, Valeur>) : {};
}

export function ecrireBrouillonFiche(moduleId: string, formation: boolean, valeurs: Record<string, unknown>): void {
  ecrireJson(cleBrouillon(moduleId, formation), valeurs);
}

export function effacerBrouillonFiche(moduleId: string, formation: boolean): void {
  effacer(cleBrouillon(moduleId, formation));
}

/** Values of a new form: each draft value that is present and not empty wins over the default. */
export function fusionnerBrouillon(defauts: Record<string, Valeur>, brouillon: Record<string, Valeur>): Record<string, Valeur> {
  const valeurs: Record<string, Valeur> = { ...defauts };
  for (const [cle, v] of Object.entries(brouillon)) {
    if (v !== undefined && v !== null && String(v).trim() !== '') valeurs[cle] = v;
  }
  return valeurs;
}
