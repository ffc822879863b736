// Draft of a new record: the values typed so far, kept in local storage per
// module and mode so that they survive leaving the form, the page and the
// sign-in. Storage failures are ignored: the form works without a draft.

import type { Valeur } from '../../engine';

export function cleBrouillon(moduleId: string, formation: boolean): string {
  return `talmeo-draft-${moduleId}-${formation ? 'form' : 'op'}`;
}

export function lireBrouillon(moduleId: string, formation: boolean): Record<string, Valeur> {
  try {
    const brut = localStorage.getItem(cleBrouillon(moduleId, formation));
    if (!brut) return {};
    const lu: unknown = JSON.parse(brut);
    return typeof lu === 'object' && lu !== null && !Array.isArray(lu) ? (lu as Record<string, Valeur>) : {};
  } catch {
    return {};
  }
}

export function ecrireBrouillon(moduleId: string, formation: boolean, valeurs: Record<string, unknown>): void {
  try {
    localStorage.setItem(cleBrouillon(moduleId, formation), JSON.stringify(valeurs));
  } catch {
    // ignored
  }
}

export function effacerBrouillon(moduleId: string, formation: boolean): void {
  try {
    localStorage.removeItem(cleBrouillon(moduleId, formation));
  } catch {
    // ignored
  }
}

/** Values of a new form: each draft value that is present and not empty wins over the default. */
export function fusionnerBrouillon(defauts: Record<string, Valeur>, brouillon: Record<string, Valeur>): Record<string, Valeur> {
  const valeurs: Record<string, Valeur> = { ...defauts };
  for (const [cle, v] of Object.entries(brouillon)) {
    if (v !== undefined && v !== null && String(v).trim() !== '') valeurs[cle] = v;
  }
  return valeurs;
}
