// Roles and the five permissions every screen consults. A role that is not
// one of the four known ones (or no role at all) gets the read-only row.

/** The four roles an account can hold. */
export type Role = 'proprietaire' | 'gestionnaire' | 'operateur' | 'lecteur';

export interface Permissions {
  peutEcrire: boolean;
  peutSupprimer: boolean;
  peutGererEquipe: boolean;
  peutGererParametres: boolean;
  peutVoirAudit: boolean;
}

const MATRICE: Readonly<Record<Role, Readonly<Permissions>>> = Object.freeze({
  proprietaire: {
    peutEcrire: true,
    peutSupprimer: true,
    peutGererEquipe: true,
    peutGererParametres: true,
    peutVoirAudit: true,
  },
  gestionnaire: {
    peutEcrire: true,
    peutSupprimer: true,
    peutGererEquipe: false,
    peutGererParametres: false,
    peutVoirAudit: true,
  },
  operateur: {
    peutEcrire: true,
    peutSupprimer: false,
    peutGererEquipe: false,
    peutGererParametres: false,
    peutVoirAudit: false,
  },
  lecteur: {
    peutEcrire: false,
    peutSupprimer: false,
    peutGererEquipe: false,
    peutGererParametres: false,
    peutVoirAudit: false,
  },
});

const LIBELLES: Readonly<Record<Role, string>> = Object.freeze({
  proprietaire: 'Propriétaire',
  gestionnaire: 'Gestionnaire',
  operateur: 'Opérateur',
  lecteur: 'Lecteur',
});

/** True for one of the four known role texts. */
export function estRole(role: unknown): role is Role {
  return typeof role === 'string' && Object.prototype.hasOwnProperty.call(MATRICE, role);
}

/** The five permissions of a role; unknown or absent roles get those of "lecteur". */
export function permissionsDuRole(role: unknown): Permissions {
  return { ...MATRICE[estRole(role) ? role : 'lecteur'] };
}

/** Display name of a role; unknown roles show as "Lecteur". */
export function libelleRole(role: unknown): string {
  return LIBELLES[estRole(role) ? role : 'lecteur'];
}
