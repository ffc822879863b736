// What each module's list looked like when it was left, so that coming back
// restores it. Kept in memory for the life of the page.

import type { SensTri } from '../../engine';

export interface ContexteVue {
  recherche: string;
  filtreStatut: string;
  triColonne: string;
  triSens: SensTri;
  scrollY: number;
}

const memoire = new Map<string, ContexteVue>();

export function memoriserVue(moduleId: string, vue: ContexteVue): void {
  memoire.set(moduleId, { ...vue });
}

export function relireVue(moduleId: string): ContexteVue | null {
  const vue = memoire.get(moduleId);
  return vue ? { ...vue } : null;
}
