// The browser-session value that keeps the main device signed in across a
// reload of the page (cleared when the program closes).

export const CLE_SESSION = 'talmeo-session-uid';

export function lireSessionUid(): string | null {
  try {
    return globalThis.sessionStorage?.getItem(CLE_SESSION) ?? null;
  } catch {
    return null;
  }
}

export function ecrireSessionUid(id: string): void {
  try {
    globalThis.sessionStorage?.setItem(CLE_SESSION, id);
  } catch {
    // Storage refused: the user signs in again after a reload.
  }
}

export function effacerSessionUid(): void {
  try {
    globalThis.sessionStorage?.removeItem(CLE_SESSION);
  } catch {
    // Nothing stored.
  }
}
