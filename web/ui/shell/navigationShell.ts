// Navigation state of the working space as a reducer: the current place, the
// back stack, the two floating menus, what the module workspace reports and
// the navigation held back by the leave protection.

import { catalogue } from '../../engine';
import type { CleEcran, FiltreOuverture, VueEspace } from '../contexteShell';
import { depiler, empiler, type Place } from '../navigation/pile';

export type Cible = { type: 'module'; moduleId: string; filtre?: FiltreOuverture } | { type: 'ecran'; ecran: CleEcran; reinitialiserPile: boolean };

export interface EtatNavigation {
  ecran: CleEcran;
  moduleId: string;
  /** Filter given with the last opening of the module; none after any other move. */
  filtreModule: FiltreOuverture | null;
  pile: Place[];
  saisieEnCours: boolean;
  vue: VueEspace;
  enAttente: Cible | null;
  menuModules: boolean;
  menuPlus: boolean;
  /** Raised on every navigation that took place (screens reload, page scrolls up). */
  numero: number;
}

export type ActionNavigation =
  | { type: 'naviguer'; cible: Cible }
  | { type: 'confirmerSortie' }
  | { type: 'annulerSortie' }
  | { type: 'retourPile' }
  | { type: 'basculerMenuModules' }
  | { type: 'basculerMenuPlus' }
  | { type: 'fermerMenus' }
  | { type: 'saisie'; enCours: boolean }
  | { type: 'vue'; vue: VueEspace };

export function navigationInitiale(): EtatNavigation {
  return {
    ecran: 'accueil',
    moduleId: catalogue[0]?.id ?? 'module1',
    filtreModule: null,
    pile: [],
    saisieEnCours: false,
    vue: 'liste',
    enAttente: null,
    menuModules: false,
    menuPlus: false,
    numero: 0,
  };
}

export function placeCourante(etat: EtatNavigation): Place {
  return etat.ecran === 'module' ? { ecran: 'module', moduleId: etat.moduleId } : { ecran: etat.ecran };
}

function appliquer(etat: EtatNavigation, cible: Cible): EtatNavigation {
  const courante = placeCourante(etat);
  const commun: Pick<EtatNavigation, 'saisieEnCours' | 'vue' | 'enAttente' | 'menuModules' | 'menuPlus' | 'numero'> = {
    saisieEnCours: false,
    vue: 'liste',
    enAttente: null,
    menuModules: false,
    menuPlus: false,
    numero: etat.numero + 1,
  };
  if (cible.type === 'module') {
    const pile = empiler(etat.pile, courante, { ecran: 'module', moduleId: cible.moduleId });
    return { ...etat, ...commun, pile, ecran: 'module', moduleId: cible.moduleId, filtreModule: cible.filtre ?? null };
  }
  const pile =
    cible.reinitialiserPile || cible.ecran === 'accueil' ? [] : empiler(etat.pile, courante, { ecran: cible.ecran });
  return { ...etat, ...commun, pile, ecran: cible.ecran, filtreModule: null };
}

/** True when leaving now would drop unsaved input of the module workspace. */
export function sortieProtegee(etat: EtatNavigation): boolean {
  return etat.ecran === 'module' && etat.saisieEnCours;
}

export function reduireNavigation(etat: EtatNavigation, action: ActionNavigation): EtatNavigation {
  switch (action.type) {
    case 'naviguer':
      if (sortieProtegee(etat)) return { ...etat, enAttente: action.cible, menuModules: false, menuPlus: false };
      return appliquer(etat, action.cible);
    case 'confirmerSortie':
      return etat.enAttente ? appliquer({ ...etat, saisieEnCours: false }, etat.enAttente) : etat;
    case 'annulerSortie':
      return { ...etat, enAttente: null };
    case 'retourPile': {
      const { precedent, nouvellePile } = depiler(etat.pile, placeCourante(etat));
      if (!precedent) return etat;
      return {
        ...etat,
        pile: nouvellePile,
        ecran: precedent.ecran,
        moduleId: precedent.ecran === 'module' && precedent.moduleId ? precedent.moduleId : etat.moduleId,
        filtreModule: null,
        saisieEnCours: false,
        vue: 'liste',
        numero: etat.numero + 1,
      };
    }
    case 'basculerMenuModules':
      return { ...etat, menuModules: !etat.menuModules, menuPlus: false };
    case 'basculerMenuPlus':
      return { ...etat, menuPlus: !etat.menuPlus, menuModules: false };
    case 'fermerMenus':
      return etat.menuModules || etat.menuPlus ? { ...etat, menuModules: false, menuPlus: false } : etat;
    case 'saisie':
      return etat.saisieEnCours === action.enCours ? etat : { ...etat, saisieEnCours: action.enCours };
    case 'vue':
      return etat.vue === action.vue ? etat : { ...etat, vue: action.vue };
  }
}
