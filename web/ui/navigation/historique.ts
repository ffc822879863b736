// The system back gesture (a phone's back, the browser's back button) as a
// back request. While something can be closed or left — a view, a record
// sheet, a form, a dialog, a menu, a screen other than the dashboard — the
// history holds one entry of ours on top of the page's own; the gesture pops
// it, the request goes through the back registry like the "Retour" buttons,
// and the entry is laid again when something is still open. With nothing left
// to close, the gesture leaves the page as the system intends.

import { useEffect, useRef, useState } from 'react';

const CLE = 'talmeoRetour';

/** The part of `window.history` used here. */
export interface HistoriqueNavigateur {
  readonly state: unknown;
  pushState(donnees: unknown, inutilise: string): void;
}

/** True when a history state is one of the entries laid here. */
export function estEntreeRetour(etat: unknown): boolean {
  return typeof etat === 'object' && etat !== null && (etat as Record<string, unknown>)[CLE] === true;
}

/** Lays our entry on top of the history unless it is already there. */
export function poserEntreeRetour(historique: HistoriqueNavigateur): void {
  if (estEntreeRetour(historique.state)) return;
  const actuel = typeof historique.state === 'object' && historique.state !== null ? historique.state : {};
  historique.pushState({ ...actuel, [CLE]: true }, '');
}

/**
 * Ties the back registry to the browser history: `peutRevenir` says whether a
 * back request would close or leave something now; `demanderRetour` is the
 * shell's one back request.
 */
export function useHistoriqueRetour(peutRevenir: boolean, demanderRetour: () => void): void {
  const demander = useRef(demanderRetour);
  demander.current = demanderRetour;
  // raised after every gesture, so the entry is laid again even when what is open did not change
  const [geste, setGeste] = useState(0);

  useEffect(() => {
    const surRetour = (e: PopStateEvent) => {
      // a forward move back onto our own entry is not a back request
      if (estEntreeRetour(e.state)) return;
      demander.current();
      setGeste((n) => n + 1);
    };
    window.addEventListener('popstate', surRetour);
    return () => window.removeEventListener('popstate', surRetour);
  }, []);

  useEffect(() => {
    if (peutRevenir) poserEntreeRetour(window.history);
  }, [peutRevenir, geste]);
}
