// The back request ("Retour" buttons, the system back gesture through the
// browser history, Escape) reaches whatever is open through one registry: a
// view that can close registers a handler while it is open, and the request
// runs the handlers of one rank, the most recently registered first, until one
// takes it. The registry also counts what is open, so that the history keeps
// an entry for the back gesture to consume while something can be closed.
//
// Ranks, in the order a request visits them (the shell adds its own steps in
// between, see `acheminerRetour`):
//   selecteur — a date picker;
//   dialogue  — every open `Dialogue` (backup, conflicts, the document preview,
//               the leave confirmation, the workspace's sheet and confirmations);
//   vue       — a screen's own views: the workspace's drawer, form and record
//               view, the training screen's evaluation.

import { createContext, useContext, useEffect, useRef, type ReactNode } from 'react';

export type RangRetour = 'selecteur' | 'dialogue' | 'vue';

/** Returns true when it took the request (closed something). */
export type GestionnaireRetour = () => boolean;

export interface RegistreRetour {
  /** Registers a handler at the top of its rank; returns its removal. */
  enregistrer(rang: RangRetour, gestionnaire: GestionnaireRetour): () => void;
  /** Runs the rank's handlers, latest first; true when one took the request. */
  traiter(rang: RangRetour): boolean;
  /** How many handlers are registered (open things a back request can close). */
  nombre(): number;
  /** Calls `ecouteur` whenever `nombre()` changes; returns the unsubscription. */
  abonner(ecouteur: () => void): () => void;
}

export function creerRegistreRetour(): RegistreRetour {
  const piles: Record<RangRetour, GestionnaireRetour[]> = { selecteur: [], dialogue: [], vue: [] };
  const ecouteurs = new Set<() => void>();
  let total = 0;
  const prevenir = () => {
    for (const e of [...ecouteurs]) e();
  };
  return {
    enregistrer(rang, gestionnaire) {
      // a wrapper per registration, so the same function registered twice is removed once
      const entree: GestionnaireRetour = () => gestionnaire();
      piles[rang].push(entree);
      total += 1;
      prevenir();
      return () => {
        const i = piles[rang].lastIndexOf(entree);
        if (i < 0) return;
        piles[rang].splice(i, 1);
        total -= 1;
        prevenir();
      };
    },
    nombre: () => total,
    abonner(ecouteur) {
      ecouteurs.add(ecouteur);
      return () => ecouteurs.delete(ecouteur);
    },
    traiter(rang) {
      // a copy: a handler may close its view, which removes its registration
      for (const g of [...piles[rang]].reverse()) if (g()) return true;
      return false;
    },
  };
}

/** The shell's own steps between the ranks (absent where no shell is drawn). */
export interface EtapesShell {
  /** A floating menu is open: close the menus. */
  menusOuverts?(): boolean;
  /** Nothing took the request: go to the previous place. */
  precedent?(): void;
}

/** One back request, in the one order: picker, dialogs, menus, views, previous place. */
export function acheminerRetour(registre: RegistreRetour, shell: EtapesShell = {}): boolean {
  if (registre.traiter('selecteur')) return true;
  if (registre.traiter('dialogue')) return true;
  if (shell.menusOuverts?.()) return true;
  if (registre.traiter('vue')) return true;
  shell.precedent?.();
  return false;
}

/**
 * The keyboard's way in: Escape is a back request that only closes what is
 * open (it never moves to the previous place). Taken requests stop there, so
 * a field or the browser does not act on the same key.
 */
export function ecouterEchap(demander: () => boolean, cible: Pick<Window, 'addEventListener' | 'removeEventListener'> = window): () => void {
  const surTouche = (e: KeyboardEvent) => {
    if (e.key !== 'Escape' || e.defaultPrevented || e.isComposing) return;
    if (demander()) {
      e.preventDefault();
      e.stopPropagation();
    }
  };
  cible.addEventListener('keydown', surTouche);
  return () => cible.removeEventListener('keydown', surTouche);
}

export const ContexteRetour = createContext<RegistreRetour | null>(null);

/**
 * Registers `gestionnaire` while it is given (pass null while the view is
 * closed); the latest version of the function runs, without re-registering.
 * Outside any registry (a component drawn alone) nothing is registered.
 */
export function useRetour(rang: RangRetour, gestionnaire: GestionnaireRetour | null): void {
  const registre = useContext(ContexteRetour);
  const courant = useRef(gestionnaire);
  courant.current = gestionnaire;
  const actif = gestionnaire !== null;
  useEffect(() => {
    if (!registre || !actif) return;
    return registre.enregistrer(rang, () => courant.current?.() ?? false);
  }, [registre, rang, actif]);
}

/**
 * A registry's place in the tree with the keyboard route, for parts drawn
 * without the shell around them (the shell gives its own, with its steps).
 */
export function ZoneRetour({ registre, children }: { registre: RegistreRetour; children: ReactNode }) {
  useEffect(() => ecouterEchap(() => acheminerRetour(registre)), [registre]);
  return <ContexteRetour.Provider value={registre}>{children}</ContexteRetour.Provider>;
}
