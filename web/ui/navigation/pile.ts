// Places and the back stack. The stack lives in memory only, oldest place
// first, and never holds more than 40 places.

import type { CleEcran } from '../contexteShell';

export interface Place {
  ecran: CleEcran;
  /** The module, for the "module" screen. */
  moduleId?: string;
}

export const TAILLE_MAX_PILE = 40;

/** Same screen and same module (a missing module counting as the empty text). */
export function memesPlaces(a: Place, b: Place): boolean {
  return a.ecran === b.ecran && (a.moduleId ?? '') === (b.moduleId ?? '');
}

/** The stack after moving from `courante` to `cible`. */
export function empiler(
  pile: readonly Place[],
  courante: Place,
  cible: Place,
  maximum: number = TAILLE_MAX_PILE,
): Place[] {
  if (memesPlaces(courante, cible)) return [...pile];
  const suivante = [...pile, { ...courante }];
  return suivante.length > maximum ? suivante.slice(suivante.length - maximum) : suivante;
}

export interface ResultatDepiler {
  precedent: Place | null;
  nouvellePile: Place[];
}

/** Where "back" leads from `courante`: the last place, else the dashboard, else nowhere. */
export function depiler(pile: readonly Place[], courante: Place): ResultatDepiler {
  if (pile.length > 0) {
    return { precedent: { ...pile[pile.length - 1] }, nouvellePile: pile.slice(0, -1) };
  }
  if (courante.ecran !== 'accueil') return { precedent: { ecran: 'accueil' }, nouvellePile: [] };
  return { precedent: null, nouvellePile: [] };
}
