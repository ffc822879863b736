// What the shell shares with the screens it hosts (dashboard, module
// workspace, settings, team, journal, training, help). Screens read it with
// `useShell()`; the shell is the only provider. Members are only ever added.

import { createContext, useContext } from 'react';
import type { GenreAlerte, RecordStore } from '../engine';
import type { Compte } from '../access/compte';
import type { Permissions } from '../access/roles';
import type { Structure } from '../access/structure';
import type {
  ChangementAcces,
  ControleurCollaboration,
  ResultatChangementAcces,
  TablesCollaborateur,
} from '../collaboration';
import type { EnvoyeurChangement } from './module/ecriture';

/** Screen keys of the registry. */
export type CleEcran = 'accueil' | 'module' | 'parametres' | 'equipe' | 'journal' | 'formation' | 'aide' | 'apropos';

/** Sub-view of the module workspace: "liste", or a form, record or preview view. */
export type VueEspace = string;

export type Theme = 'clair' | 'sombre';

/**
 * What the module list opens with instead of its remembered search and
 * filter: a search text, a status, or the records of one dashboard alert.
 */
export interface FiltreOuverture {
  recherche?: string;
  filtreStatut?: string;
  alerte?: GenreAlerte;
}

/** Form display settings (field height and label gap, in px). */
export interface AffichageFormulaire {
  hauteurChampPx: number;
  espacementLibellePx: number;
}

export interface ContexteShell {
  /** The local database; null on a collaborator device. */
  store: RecordStore | null;
  /** The signed-in account. */
  utilisateur: Compte;
  /** Shortcut for `utilisateur.identifiant`. */
  identifiant: string;
  /** Shortcut for `utilisateur.role`. */
  role: string;
  permissions: Permissions;
  structure: Structure;
  /** Displayed currency (`structure.devise`). */
  devise: string;
  /** Phone layout (narrow window or small touch landscape). */
  estTelephone: boolean;
  modeFormation: boolean;
  modeCollaborateur: boolean;
  theme: Theme;
  affichageFormulaire: AffichageFormulaire;
  ecran: CleEcran;
  /** Module shown when `ecran` is "module". */
  moduleId: string;
  /** Record count of each module (by module id), training records excluded. */
  compteurs: Readonly<Record<string, number>>;
  /** Wi-Fi collaboration of the main device; null on a collaborator device. */
  collaboration: ControleurCollaboration | null;
  /** Collaborator device: the main device's tables with the offline queue laid over them. */
  tablesCollaborateur?: TablesCollaborateur | null;
  /** Collaborator device: where the workspace sends its saves and deletions. */
  envoyeurChangement?: EnvoyeurChangement | null;
  /** Collaborator device: the main device answered the last request. */
  collaborateurEnLigne?: boolean;
  /** Collaborator device: changes the signed-in account's PIN (and password) by challenge. */
  changerAccesCollaborateur?: ((c: Omit<ChangementAcces, 'identifiant'>) => Promise<ResultatChangementAcces>) | null;

  /**
   * Opens a module (through the leave protection), pushing the current place;
   * with a filter, its list opens showing exactly the records it designates.
   */
  ouvrirModule(moduleId: string, filtre?: FiltreOuverture): void;
  /** Opens a screen; "accueil" or `reinitialiserPile` empties the back stack. */
  ouvrirEcran(ecran: CleEcran, reinitialiserPile?: boolean): void;
  /** One back request: the latest open picker, dialog, menu or view closes, else the previous place. */
  demanderRetour(): void;
  /** Locks the main device (or ends the collaborator session). */
  verrouiller(raison?: string): void;

  /** Workspace report: a form holds unsaved changes. */
  signalerSaisieEnCours(enCours: boolean): void;
  /** Workspace report: the current sub-view ("liste", …). */
  signalerVue(vue: VueEspace): void;
  /** Workspace report: practise on a module's form (selects it and turns training mode on). */
  demanderEntrainement(moduleId: string): void;
  /** Workspace report: records changed (refreshes the counts, runs a collaboration cycle). */
  signalerChangementDonnees(): void;

  definirModeFormation(actif: boolean): void;
  rafraichirCompteurs(): Promise<void>;
  basculerTheme(): void;
  definirAffichageFormulaire(reglages: AffichageFormulaire & { personnaliseParUtilisateur?: boolean }): void;
  /** Makes a profile the current one without storing it (live edits; a restored profile, laid over the defaults). */
  definirStructure(structure: Structure): void;
  /** Stores the organisation profile, journals "MAJ_PARAMETRES" and adopts it. */
  enregistrerStructure(structure: Structure, message?: string): Promise<{ ok: boolean; message: string }>;
}

export const ShellContext = createContext<ContexteShell | null>(null);

/** The shell context; screens are only ever drawn inside the shell. */
export function useShell(): ContexteShell {
  const contexte = useContext(ShellContext);
  if (!contexte) throw new Error('useShell : écran dessiné hors du shell.');
  return contexte;
}

/** Props of the module workspace screen, drawn with `key={moduleId}`. */
export interface ProprietesEcranModule {
  moduleId: string;
  /** Filter the list opens with (from the navigation that opened the module). */
  filtre?: FiltreOuverture | null;
}
