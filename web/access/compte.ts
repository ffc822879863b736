// The account record of the `comptes` table.

/** One team account. Secrets are only ever kept as salted PBKDF2 digests. */
export interface Compte {
  id: string;
  /** Sign-in name; collaborators' are stored lower-cased, the owner's as typed. */
  identifiant: string;
  nom_affiche: string;
  nom_complet: string;
  /** "proprietaire", "gestionnaire", "operateur" or "lecteur" (anything else reads as "lecteur"). */
  role: string;
  /** 16 random bytes as 32 lower-case hexadecimal digits, shared by the PIN and password digests. */
  sel_hex: string;
  pin_hash_hex: string;
  /** Collaborators; the owner once a sign-in from a phone is allowed (8 characters at least). */
  mot_de_passe_hash_hex?: string;
  /** When the salt or a digest last changed (ISO 8601 UTC): the newer credentials win a merge. */
  acces_modifie_le?: string;
  /** Changes of PIN or password made from a phone, counted by the collaboration server. */
  changements_acces?: number;
  actif: boolean;
  /** Collaborators only: true until the initial PIN and password have been replaced. */
  premier_acces?: boolean;
  /** Collaborators only. */
  telephone_whatsapp?: string;
  cree_le: string;
}
