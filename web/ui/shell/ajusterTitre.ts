// Fits a one-line title into its box on phones: first smaller type down to a
// readable floor, then tighter letter spacing, then smaller type down to the
// minimum.

export interface ElementTitre {
  style: { fontSize: string; letterSpacing: string };
  clientWidth: number;
  scrollWidth: number;
}

export interface OptionsTitre {
  min?: number;
  max?: number;
  espacementMin?: number;
}

const arrondi = (n: number, decimales: number) => Number(n.toFixed(decimales));

/** Fits the element and returns the size (px) and letter spacing (em) chosen. */
export function ajusterTitre(
  element: ElementTitre,
  { min = 10, max = 17, espacementMin = -0.04 }: OptionsTitre = {},
): { taille: number; espacement: number } {
  let taille = max;
  let espacement = 0;
  element.style.fontSize = `${taille}px`;
  element.style.letterSpacing = '';
  if (element.clientWidth === 0 || element.clientWidth < 40) return { taille, espacement };
  const plancher = Math.max(min, 11.2);
  for (let i = 0; i < 60 && element.scrollWidth - element.clientWidth > 0.5; i++) {
    if (taille > plancher) {
      taille = Math.max(plancher, arrondi(taille - 0.4, 2));
      element.style.fontSize = `${taille}px`;
    } else if (espacement > espacementMin) {
      espacement = Math.max(espacementMin, arrondi(espacement - 0.005, 3));
      element.style.letterSpacing = `${espacement}em`;
    } else if (taille > min) {
      taille = Math.max(min, arrondi(taille - 0.3, 2));
      element.style.fontSize = `${taille}px`;
    } else {
      break;
    }
  }
  return { taille, espacement };
}

/** Larger screens: the style sheet decides again. */
export function libererTitre(element: ElementTitre): void {
  element.style.fontSize = '';
  element.style.letterSpacing = '';
}
