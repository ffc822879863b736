// What floats over an open form, one at a time: the question before leaving
// unsaved changes, or the quick creation of a referenced record. The
// workspace keeps it in its own state; the form sends these changes to it.

import type { ModuleDefinition, Valeur } from '../../engine';
import type { ValeursFormulaire } from './etatFormulaire';

/** A record of a referenced module being created from a form field. */
export interface EtatCreationRapide {
  /** The form field that receives the created record. */
  cle: string;
  cible: ModuleDefinition;
  valeurs: ValeursFormulaire;
  erreur: string;
  enCours: boolean;
}

export type Surcouche = { genre: 'quitter' } | { genre: 'creation'; creation: EtatCreationRapide };

export type ActionSurcouche =
  | { type: 'demanderQuitter' }
  | { type: 'ouvrirCreation'; creation: EtatCreationRapide }
  /** Changes the open quick creation; nothing when none is open. */
  | { type: 'modifierCreation'; champs: Partial<Omit<EtatCreationRapide, 'cle' | 'cible'>> }
  | { type: 'valeurCreation'; cle: string; valeur: Valeur }
  /** Closes the overlay, only if it is of this kind when one is given. */
  | { type: 'fermerSurcouche'; genre?: Surcouche['genre'] };
