// Idle and background watch: while active, any pointer or key press counts as
// activity; every 15 s the time since the last one is compared with the
// threshold. When the page comes back from the background, the time spent
// hidden and then the idle time are compared at once, before any input can
// count as activity again.

import { useEffect, useRef } from 'react';

export const INTERVALLE_VEILLE_MS = 15_000;
export const SEUIL_PRINCIPAL_MS = 900_000;
export const SEUIL_COLLABORATEUR_MS = 300_000;

export interface RappelsVeille {
  surInactivite(): void;
  surArrierePlan(): void;
}

/**
 * Starts the watch on the window and document and returns its stop function.
 * `rappels` is read at each decision, so the caller may replace its members.
 */
export function demarrerVeille(seuilMs: number, rappels: RappelsVeille): () => void {
  let derniereActivite = Date.now();
  let cacheDepuis: number | null = null;
  let termine = false;
  const activite = () => {
    derniereActivite = Date.now();
  };
  const verifierInactivite = () => {
    if (!termine && Date.now() - derniereActivite >= seuilMs) {
      termine = true;
      rappels.surInactivite();
    }
  };
  const minuterie = window.setInterval(() => {
    // While hidden, the return from the background decides.
    if (cacheDepuis === null) verifierInactivite();
  }, INTERVALLE_VEILLE_MS);
  const visibilite = () => {
    if (document.visibilityState === 'hidden') {
      if (cacheDepuis === null) cacheDepuis = Date.now();
      return;
    }
    const depuis = cacheDepuis;
    cacheDepuis = null;
    if (depuis === null || termine) return;
    if (Date.now() - depuis >= seuilMs) {
      termine = true;
      rappels.surArrierePlan();
      return;
    }
    // A shorter absence still counts towards the idle time: compare it now,
    // or the first click after the return would pass for recent activity.
    verifierInactivite();
  };
  window.addEventListener('pointerdown', activite, true);
  window.addEventListener('keydown', activite, true);
  document.addEventListener('visibilitychange', visibilite);
  return () => {
    termine = true;
    window.clearInterval(minuterie);
    window.removeEventListener('pointerdown', activite, true);
    window.removeEventListener('keydown', activite, true);
    document.removeEventListener('visibilitychange', visibilite);
  };
}

export interface OptionsVeille extends RappelsVeille {
  actif: boolean;
  seuilMs: number;
  /** Reset of the last activity time (sign-in); changes restart the watch from now. */
  depart: number;
}

export function useVeille({ actif, seuilMs, depart, surInactivite, surArrierePlan }: OptionsVeille): void {
  const rappels = useRef<RappelsVeille>({ surInactivite, surArrierePlan });
  rappels.current = { surInactivite, surArrierePlan };

  useEffect(() => {
    if (!actif) return undefined;
    return demarrerVeille(seuilMs, {
      surInactivite: () => rappels.current.surInactivite(),
      surArrierePlan: () => rappels.current.surArrierePlan(),
    });
  }, [actif, seuilMs, depart]);
}
