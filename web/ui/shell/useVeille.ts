// Idle and background watch: while active, any pointer or key press counts as
// activity; every 15 s the time since the last one is compared with the
// threshold, and a return from the background after the threshold or more
// ends the session at once.

import { useEffect, useRef } from 'react';

export const INTERVALLE_VEILLE_MS = 15_000;
export const SEUIL_PRINCIPAL_MS = 900_000;
export const SEUIL_COLLABORATEUR_MS = 300_000;

export interface OptionsVeille {
  actif: boolean;
  seuilMs: number;
  /** Reset of the last activity time (sign-in); changes restart the watch from now. */
  depart: number;
  surInactivite(): void;
  surArrierePlan(): void;
}

export function useVeille({ actif, seuilMs, depart, surInactivite, surArrierePlan }: OptionsVeille): void {
  const rappels = useRef({ surInactivite, surArrierePlan });
  rappels.current = { surInactivite, surArrierePlan };

  useEffect(() => {
    if (!actif) return undefined;
    let derniereActivite = Date.now();
    let cacheDepuis: number | null = null;
    const activite = () => {
      derniereActivite = Date.now();
    };
    const minuterie = window.setInterval(() => {
      // While hidden, the return from the background decides (with its own reason).
      if (cacheDepuis !== null) return;
      if (Date.now() - derniereActivite >= seuilMs) rappels.current.surInactivite();
    }, INTERVALLE_VEILLE_MS);
    const visibilite = () => {
      if (document.visibilityState === 'hidden') {
        cacheDepuis = Date.now();
        return;
      }
      const depuis = cacheDepuis;
      cacheDepuis = null;
      if (depuis !== null && Date.now() - depuis >= seuilMs) rappels.current.surArrierePlan();
    };
    window.addEventListener('pointerdown', activite, true);
    window.addEventListener('keydown', activite, true);
    document.addEventListener('visibilitychange', visibilite);
    return () => {
      window.clearInterval(minuterie);
      window.removeEventListener('pointerdown', activite, true);
      window.removeEventListener('keydown', activite, true);
      document.removeEventListener('visibilitychange', visibilite);
    };
  }, [actif, seuilMs, depart]);
}
