// Paging and zoom rules of the on-screen A4 preview.

import type { Orientation } from '../../documents/orientations';

export const TAILLE_FEUILLE: Record<Orientation, { largeur: number; hauteur: number }> = {
  portrait: { largeur: 794, hauteur: 1123 },
  landscape: { largeur: 1123, hauteur: 794 },
};

export const ZOOM_MIN = 0.2;
export const ZOOM_MAX = 2;
export const PAS_ZOOM = 0.12;

export function lignesParPage(orientation: Orientation): number {
  return orientation === 'landscape' ? 10 : 16;
}

/** Consecutive slices of the rows, one per page (at least one page). */
export function decouperPages<T>(lignes: readonly T[], orientation: Orientation): { debut: number; lignes: T[] }[] {
  const n = lignesParPage(orientation);
  const pages: { debut: number; lignes: T[] }[] = [];
  for (let debut = 0; debut < lignes.length; debut += n) pages.push({ debut, lignes: lignes.slice(debut, debut + n) });
  return pages.length ? pages : [{ debut: 0, lignes: [] }];
}

function borner(z: number): number {
  return Math.min(ZOOM_MAX, Math.max(ZOOM_MIN, z));
}

const arrondi4 = (z: number) => Math.round(z * 10000) / 10000;

/** Zoom of the fit modes: the sheet's width, or the whole sheet, never above 100 %. */
export function zoomAjuste(mode: 'width' | 'page', scene: { largeur: number; hauteur: number }, orientation: Orientation): number {
  const f = TAILLE_FEUILLE[orientation];
  const largeur = Math.min(1, arrondi4(Math.max(240, scene.largeur - 20) / f.largeur));
  if (mode === 'width') return borner(largeur);
  const hauteur = Math.min(1, arrondi4(Math.max(240, scene.hauteur - 20) / f.hauteur));
  return borner(Math.min(largeur, hauteur));
}

/** One step of "−" or "+". */
export function zoomManuel(zoom: number, sens: 1 | -1): number {
  return borner(Math.round((zoom + sens * PAS_ZOOM) * 1000) / 1000);
}
