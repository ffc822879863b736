// Wi-Fi collaboration on the main device: invitations, the published snapshot
// and the controller that pulls, applies and publishes.

export * from './invitations';
export { CacheTables, construireSnapshot, invitationsPubliees, type IdentiteApplication, type SourcesSnapshot } from './snapshot';
export {
  CLE_LOT_EN_ATTENTE,
  ControleurCollaboration,
  type Abonnes,
  type EtatCollaboration,
  type OptionsControleur,
  type PontCollaboration,
  type ResultatAction,
} from './controleur';
