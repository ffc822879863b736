// What the module workspace receives from the shell, gathered in one value
// so that the workspace can also be drawn on its own (tests, benchmarks).

import type { Fiche, RecordStore } from '../../engine';
import type { ActionsDocuments } from '../apercu/demandesDocuments';
import type { EnvoyeurChangement } from '../commun/ecriture';
import type { Structure } from '../../access/structure';
import type { VueEspace } from '../contexteShell';

export interface EnvironnementModule {
  /** Local database; null on a collaborator device. */
  store: RecordStore | null;
  /** Signed-in identifier: author of every change. */
  identifiant: string;
  /** The signed-in account's name (the cashier on a receipt). */
  nomUtilisateur?: string;
  peutEcrire: boolean;
  peutSupprimer: boolean;
  devise: string;
  structure: Structure;
  formation: boolean;
  /** Phone layout (the shell's one source, following the window). */
  telephone: boolean;
  /** Collaborator device: tables received from the main device, and the change sender. */
  tablesCollaborateur?: Readonly<Record<string, readonly Fiche[]>> | null;
  envoyeur?: EnvoyeurChangement | null;
  actionsDocuments: ActionsDocuments;
  signalerSaisieEnCours(enCours: boolean): void;
  signalerVue(vue: VueEspace): void;
  /** Practise on this module's form (absent when the shell does not offer it). */
  demanderEntrainement?: (moduleId: string) => void;
  signalerChangementDonnees(): void;
}
