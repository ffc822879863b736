// The one access to the browser's storages (preferences, drafts, the
// collaborator's token and offline queue). It never throws: a read failure
// gives null, a write failure gives false, so preferences fall back to their
// defaults, a form works without a draft, and a caller that must know (the
// offline queue) can tell a stored value from a lost one. The storage is
// injectable for tests; by default the page's local storage.

/** The part of the Web Storage interface used here (tests pass their own). */
export type Stockage = Pick<Storage, 'getItem' | 'setItem' | 'removeItem'>;

/** The browser's storage of that name, or null where reaching it throws (private modes, sandboxes). */
export function stockageNavigateur(nom: 'localStorage' | 'sessionStorage'): Stockage | null {
  try {
    return (globalThis as unknown as Record<string, Stockage | undefined>)[nom] ?? null;
  } catch {
    return null;
  }
}

export function lireTexte(cle: string, stockage: Stockage | null | undefined = stockageNavigateur('localStorage')): string | null {
  try {
    return stockage?.getItem(cle) ?? null;
  } catch {
    return null;
  }
}

/** True when the value was stored. */
export function ecrireTexte(cle: string, valeur: string, stockage: Stockage | null | undefined = stockageNavigateur('localStorage')): boolean {
  if (!stockage) return false;
  try {
    stockage.setItem(cle, valeur);
    return true;
  } catch {
    // Storage full or refused: the value stays in memory only.
    return false;
  }
}

/** The stored JSON value, or undefined when absent or unreadable. */
export function lireJson(cle: string, stockage: Stockage | null | undefined = stockageNavigateur('localStorage')): unknown {
  const brut = lireTexte(cle, stockage);
  if (brut === null) return undefined;
  try {
    return JSON.parse(brut) as unknown;
  } catch {
    return undefined;
  }
}

export function ecrireJson(cle: string, valeur: unknown, stockage: Stockage | null | undefined = stockageNavigateur('localStorage')): boolean {
  return ecrireTexte(cle, JSON.stringify(valeur), stockage);
}

/** True when the key is gone (or was never there). */
export function effacer(cle: string, stockage: Stockage | null | undefined = stockageNavigateur('localStorage')): boolean {
  if (!stockage) return false;
  try {
    stockage.removeItem(cle);
    return true;
  } catch {
    // Storage refused: nothing removed.
    return false;
  }
}
