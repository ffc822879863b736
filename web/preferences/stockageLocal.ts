// Local-storage access that never throws: a read failure gives null and a
// write failure is ignored, so display preferences fall back to defaults.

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
