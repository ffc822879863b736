// The module workspace's own state as a reducer: what the list shows (search,
// status filter, dashboard alert, sort), which view is open and on which
// record, the message line, the document orientations of this visit and the
// drawer, sheet and confirmation that float over the list, and the one
// overlay of the form (the leave confirmation or a quick creation). Side
// effects (scrolling, storage, the shell's reports) stay in the component.

import { TABLE_ALERTE, type Fiche, type GenreAlerte, type ModuleDefinition, type SensTri } from '../../engine';
import type { Orientation } from '../../documents/orientations';
import type { FiltreOuverture, VueEspace } from '../contexteShell';
import type { ContexteVue } from '../navigation/memoireVue';
import type { ActionSurcouche, Surcouche } from '../formulaire/surcouche';
import { triApresClic } from './liste';

export type Vue = VueEspace;
export type { EtatCreationRapide, Surcouche } from '../formulaire/surcouche';
/** The workspace's own document types (list and record sheet). */
export type DocumentEspace = 'liste' | 'fiche';

export interface DemandeSuppression {
  ids: string[];
  libelle: string;
}

export interface EtatEspace {
  recherche: string;
  filtreStatut: string;
  /** A dashboard alert of this module's table: the list keeps exactly its records. */
  alerte: GenreAlerte | null;
  tri: { colonne: string; sens: SensTri };
  vue: Vue;
  ficheOuverte: Fiche | null;
  message: string;
  /** Orientation of this workspace's documents of each type, chosen here or in a preview. */
  orientations: Record<DocumentEspace, Orientation>;
  /** The list orientation was changed during this visit (the blank form follows it). */
  listeOrientationChangee: boolean;
  suppression: DemandeSuppression | null;
  tiroir: boolean;
  /** The record whose action sheet is open (phone layout). */
  actionsPour: Fiche | null;
  surcouche: Surcouche | null;
}

export type ActionEspace =
  | { type: 'rechercher'; texte: string }
  | { type: 'filtrerStatut'; statut: string }
  | { type: 'retirerAlerte' }
  | { type: 'effacerFiltres' }
  | { type: 'trier'; colonne: string }
  | { type: 'ouvrirFormulaire' }
  | { type: 'ouvrirFiche'; fiche: Fiche }
  | { type: 'revenirListe' }
  | { type: 'message'; texte: string }
  | { type: 'orientation'; document: DocumentEspace; orientation: Orientation }
  | { type: 'demanderSuppression'; demande: DemandeSuppression | null }
  | { type: 'tiroir'; ouvert: boolean }
  | { type: 'basculerActions'; fiche: Fiche }
  | { type: 'fermerActions' }
  | { type: 'fichesRechargees'; fiches: readonly Fiche[] }
  | { type: 'fichesSupprimees'; ids: ReadonlySet<string> }
  | ActionSurcouche;

export interface OuvertureEspace {
  module: ModuleDefinition;
  /** Filter given by the navigation: replaces the remembered search and status. */
  filtre: FiltreOuverture | null | undefined;
  /** What the list looked like when it was last left. */
  memoire: ContexteVue | null;
  orientations: Record<DocumentEspace, Orientation>;
}

export function etatInitialEspace({ module, filtre, memoire, orientations }: OuvertureEspace): EtatEspace {
  return {
    recherche: filtre?.recherche ?? memoire?.recherche ?? '',
    filtreStatut: filtre?.filtreStatut ?? memoire?.filtreStatut ?? 'TOUS',
    alerte: filtre?.alerte && TABLE_ALERTE[filtre.alerte] === module.table ? filtre.alerte : null,
    tri: {
      colonne: memoire?.triColonne ?? module.triDefaut?.colonne ?? '',
      sens: memoire?.triSens ?? module.triDefaut?.sens ?? 'desc',
    },
    vue: 'liste',
    ficheOuverte: null,
    message: '',
    orientations,
    listeOrientationChangee: false,
    suppression: null,
    tiroir: false,
    actionsPour: null,
    surcouche: null,
  };
}

/**
 * What a back request does in the workspace: close the overlay, else the
 * drawer, else the open view (`fermerVue`, which asks before leaving a changed
 * form). A quick creation being saved stays (`attendre`); on the bare list
 * there is nothing to close here (null).
 */
export function retourEspace(etat: EtatEspace): ActionEspace | 'fermerVue' | 'attendre' | null {
  if (etat.surcouche) {
    if (etat.surcouche.genre === 'creation' && etat.surcouche.creation.enCours) return 'attendre';
    return { type: 'fermerSurcouche' };
  }
  if (etat.tiroir) return { type: 'tiroir', ouvert: false };
  return etat.vue !== 'liste' ? 'fermerVue' : null;
}

export function reduireEspace(etat: EtatEspace, action: ActionEspace): EtatEspace {
  switch (action.type) {
    case 'rechercher':
      return { ...etat, recherche: action.texte };
    case 'filtrerStatut':
      return { ...etat, filtreStatut: action.statut };
    case 'retirerAlerte':
      return { ...etat, alerte: null };
    case 'effacerFiltres':
      return { ...etat, recherche: '', filtreStatut: 'TOUS', alerte: null };
    case 'trier':
      return { ...etat, tri: triApresClic(action.colonne, etat.tri) };
    case 'ouvrirFormulaire':
      return { ...etat, vue: 'formulaire' };
    case 'ouvrirFiche':
      return { ...etat, vue: 'fiche', ficheOuverte: action.fiche };
    case 'revenirListe':
      // the form's overlay leaves with the form
      return { ...etat, vue: 'liste', surcouche: null };
    case 'message':
      return etat.message === action.texte ? etat : { ...etat, message: action.texte };
    case 'orientation':
      return {
        ...etat,
        orientations: { ...etat.orientations, [action.document]: action.orientation },
        listeOrientationChangee: etat.listeOrientationChangee || action.document === 'liste',
      };
    case 'demanderSuppression':
      return { ...etat, suppression: action.demande };
    case 'tiroir':
      return { ...etat, tiroir: action.ouvert };
    case 'basculerActions':
      return { ...etat, actionsPour: etat.actionsPour?.id === action.fiche.id ? null : action.fiche };
    case 'fermerActions':
      return { ...etat, actionsPour: null };
    case 'fichesRechargees': {
      // the open record is replaced by its fresh copy after every load
      const f = etat.ficheOuverte;
      const fraiche = f ? (action.fiches.find((x) => x.id === f.id) ?? f) : f;
      return fraiche === f ? etat : { ...etat, ficheOuverte: fraiche };
    }
    case 'fichesSupprimees': {
      const f = etat.ficheOuverte;
      if (!f || !action.ids.has(f.id)) return etat;
      return { ...etat, ficheOuverte: null, vue: etat.vue === 'fiche' ? 'liste' : etat.vue };
    }
    case 'demanderQuitter':
      return etat.surcouche?.genre === 'quitter' ? etat : { ...etat, surcouche: { genre: 'quitter' } };
    case 'ouvrirCreation':
      return { ...etat, surcouche: { genre: 'creation', creation: action.creation } };
    case 'modifierCreation':
      if (etat.surcouche?.genre !== 'creation') return etat;
      return { ...etat, surcouche: { genre: 'creation', creation: { ...etat.surcouche.creation, ...action.champs } } };
    case 'valeurCreation': {
      if (etat.surcouche?.genre !== 'creation') return etat;
      const c = etat.surcouche.creation;
      return { ...etat, surcouche: { genre: 'creation', creation: { ...c, valeurs: { ...c.valeurs, [action.cle]: action.valeur } } } };
    }
    case 'fermerSurcouche':
      if (!etat.surcouche || (action.genre && etat.surcouche.genre !== action.genre)) return etat;
      return { ...etat, surcouche: null };
  }
}
