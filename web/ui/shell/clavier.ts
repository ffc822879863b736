// On-screen keyboard tracking on narrow windows: while a text entry has the
// focus (or the visual viewport has shrunk) the bottom bar makes way.

export const CLASSE_CLAVIER = 'talmeo-kb-open';

const TYPES_SANS_CLAVIER = new Set(['checkbox', 'range', 'file']);

/** True for an input field, text area or list box that brings up a keyboard or picker. */
export function estChampSaisie(element: Element | null | undefined): boolean {
  if (!element) return false;
  const balise = element.tagName;
  if (balise === 'TEXTAREA' || balise === 'SELECT') return true;
  if (balise !== 'INPUT') return false;
  return !TYPES_SANS_CLAVIER.has(((element as HTMLInputElement).type || 'text').toLowerCase());
}

export interface MesureClavier {
  largeurFenetre: number;
  hauteurFenetre: number;
  hauteurVisible: number | null;
  elementFocalise: Element | null;
}

/** Whether the keyboard class belongs on the document root. */
export function clavierOuvert(m: MesureClavier): boolean {
  if (m.largeurFenetre >= 640) return false;
  if (m.hauteurVisible !== null && m.hauteurVisible < 0.78 * m.hauteurFenetre) return true;
  return estChampSaisie(m.elementFocalise);
}
