// Wi-Fi collaboration: on the main device invitations, the published
// snapshot and the controller that pulls, applies and publishes; on a
// collaborator device the client below.
//
// Imports: the engine, access and the host bridge; no React and never the
// screens (web/ui).

export * from './invitations';
export { CacheTables, construireSnapshot, invitationsPubliees, type IdentiteApplication, type SourcesSnapshot } from './snapshot';
export {
  CLE_LOT_EN_ATTENTE,
  ControleurCollaboration,
  etatCollaborationInitial,
  ECHECS_CYCLE_SIGNALES,
  texteEchecsCycle,
  type Abonnes,
  type EtatCollaboration,
  type OptionsControleur,
  type PontCollaboration,
  type ResultatAction,
} from './controleur';

// Collaborator device: storage, requests, detection, the session client,
// and conflicts with their settlement.
export * from './stockageCollaborateur';
export * from './requetesCollaborateur';
export * from './detection';
export * from './clientCollaborateur';
export * from './compteServeur';
export * from './conflits';
export * from './resolution';
export * from './conflitsAppareil';
