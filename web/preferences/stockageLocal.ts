// The one local-storage access of the page's preferences and drafts; it never
// throws: a read failure gives null and a write failure is ignored, so
// preferences fall back to their defaults and a form works without a draft.

export function lireTexte(cle: string): string | null {
  try {
    return globalThis.localStorage?.getItem(cle) ?? null;
  } catch {
    return null;
  }
}

export function ecrireTexte(cle: string, valeur: string): void {
  try {
    globalThis.localStorage?.setItem(cle, valeur);
  } catch {
    // Storage full or refused: the value stays in memory only.
  }
}

export function lireJson(cle: string): unknown {
  const brut = lireTexte(cle);
  if (brut === null) return undefined;
  try {
    return JSON.parse(brut) as unknown;
  } catch {
    return undefined;
  }
}

export function ecrireJson(cle: string, valeur: unknown): void {
  ecrireTexte(cle, JSON.stringify(valeur));
}

export function effacer(cle: string): void {
  try {
    globalThis.localStorage?.removeItem(cle);
  } catch {
    // Storage refused: nothing to remove.
  }
}
