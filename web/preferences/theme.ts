// Colour theme, remembered for the device and for each account.

import { ecrireTexte, lireTexte } from './stockageLocal';

export type Theme = 'clair' | 'sombre';

export const CLE_THEME = 'talmeo-theme';

function cleCompte(compteId: string): string {
  return `${CLE_THEME}-${compteId}`;
}

/** The account's theme when it has one, else the device's "sombre", else "clair". */
export function lireTheme(compteId?: string): Theme {
  if (compteId) {
    const propre = lireTexte(cleCompte(compteId));
    if (propre === 'sombre' || propre === 'clair') return propre;
  }
  return lireTexte(CLE_THEME) === 'sombre' ? 'sombre' : 'clair';
}

/** Applies the theme to the document and remembers it for the device and the account. */
export function appliquerTheme(theme: Theme, compteId?: string): void {
  globalThis.document?.documentElement.setAttribute('data-theme', theme);
  ecrireTexte(CLE_THEME, theme);
  if (compteId) ecrireTexte(cleCompte(compteId), theme);
}
