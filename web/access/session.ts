// The browser-session value that keeps the main device signed in across a
// reload of the page (cleared when the program closes). A refused storage
// only means signing in again after a reload.

import { effacer, ecrireTexte, lireTexte, stockageNavigateur } from '../preferences/stockageLocal';

export const CLE_SESSION = 'talmeo-session-uid';

export function lireSessionUid(): string | null {
  return lireTexte(CLE_SESSION, stockageNavigateur('sessionStorage'));
}

export function ecrireSessionUid(id: string): void {
  ecrireTexte(CLE_SESSION, id, stockageNavigateur('sessionStorage'));
}

export function effacerSessionUid(): void {
  effacer(CLE_SESSION, stockageNavigateur('sessionStorage'));
}
