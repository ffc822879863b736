// Accounts and access: roles and permissions, secret hashing, the accounts
// table, the start-up decision, first-run set-up, sign-in and the
// organisation profile.
//
// Imports: the engine and the host bridge; never the screens (web/ui).

export type { Compte } from './compte';
export { estRole, libelleRole, permissionsDuRole, type Permissions, type Role } from './roles';
export { empreintesEgales, genererSel, hacherSecret, ITERATIONS_PAR_DEFAUT } from './hachage';
export { comptesActifs, ecrireCompte, lireComptes, modifierCompte, trouverCompte } from './comptes';
export { CLE_SESSION, effacerSessionUid, ecrireSessionUid, lireSessionUid } from './session';
export {
  BROUILLON_INITIAL,
  CLE_BROUILLON,
  ecrireBrouillon,
  effacerBrouillon,
  lireBrouillon,
  type BrouillonAssistant,
} from './brouillonAssistant';
export {
  construireStructure,
  deverrouiller,
  etatAcces,
  filtrerPin,
  identifiantInitial,
  identifiantPreselectionne,
  RAISON_ARRIERE_PLAN,
  RAISON_DEMARRAGE,
  RAISON_INACTIVITE,
  RAISON_MANUELLE,
  terminerAssistant,
  validerAssistant,
  type EtatAcces,
  type ResultatDeverrouillage,
} from './acces';
export {
  adopterStructure,
  libellePays,
  mentionsDuPays,
  PAYS,
  paysParCode,
  structureParDefaut,
  type Pays,
  type Structure,
} from './structure';
export { ecrireStructure, lireStructure } from './profil';
export {
  basculerActivation,
  creerCollaborateur,
  MESSAGE_FORMULAIRE_INCOMPLET,
  MESSAGE_IDENTIFIANT_EXISTANT,
  ROLES_COLLABORATEUR,
  type ContexteCollaborateurs,
  type FormulaireCollaborateur,
  type ResultatCollaborateur,
} from './collaborateurs';
export {
  verifierChangementAcces,
  verifierPremierAcces,
  type SaisieChangementAcces,
  type SaisiePremierAcces,
} from './premierAcces';
export {
  accepterComptesRecus,
  autoriserConnexionTelephone,
  connexionTelephoneAutorisee,
  LONGUEUR_MOT_DE_PASSE_TELEPHONE,
  retirerConnexionTelephone,
  type ContexteAcces,
  type ResultatAcces,
} from './accesTelephone';
