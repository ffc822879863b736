// A collaborator's first access: the initial PIN and password are replaced
// by personal ones, each typed twice. The checks run in a fixed order so that
// the person always reads the first thing to fix; the server checks again.

export interface SaisiePremierAcces {
  /** The current (initial) password; empty when the account has none. */
  motDePasse: string;
  aMotDePasse: boolean;
  /** The current (initial) PIN. */
  pin: string;
  nouveauMotDePasse: string;
  confirmationMotDePasse: string;
  nouveauPin: string;
  confirmationPin: string;
}

/** The first refusal, or null when the new secrets may be sent. */
export function verifierPremierAcces(s: SaisiePremierAcces): string | null {
  if (s.nouveauMotDePasse.length < 6) return 'Votre nouveau mot de passe personnel doit contenir au moins 6 caractères.';
  if (s.confirmationMotDePasse !== s.nouveauMotDePasse) return 'La confirmation du nouveau mot de passe ne correspond pas.';
  if (s.aMotDePasse && s.nouveauMotDePasse === s.motDePasse) return 'Choisissez un mot de passe différent du mot de passe initial.';
  if (!/^\d{6}$/.test(s.nouveauPin)) return 'Votre nouveau PIN personnel doit comporter exactement 6 chiffres.';
  if (s.confirmationPin !== s.nouveauPin) return 'La confirmation du nouveau PIN ne correspond pas.';
  if (s.nouveauPin === s.pin) return 'Choisissez un PIN personnel différent du PIN initial.';
  return null;
}

/** What a signed-in collaborator types to change their PIN (and password). */
export interface SaisieChangementAcces {
  pinActuel: string;
  motDePasseActuel: string;
  nouveauPin: string;
  confirmationPin: string;
  /** Empty: the current password is kept. */
  nouveauMotDePasse: string;
  confirmationMotDePasse: string;
}

/** The first refusal of a PIN change, or null: the first access's rules, against the current secrets. */
export function verifierChangementAcces(s: SaisieChangementAcces): string | null {
  if (!/^\d{6}$/.test(s.pinActuel)) return 'Saisissez votre code PIN actuel à 6 chiffres.';
  if (s.nouveauMotDePasse !== '' || s.confirmationMotDePasse !== '') {
    if (s.nouveauMotDePasse.length < 6) return 'Votre nouveau mot de passe personnel doit contenir au moins 6 caractères.';
    if (s.confirmationMotDePasse !== s.nouveauMotDePasse) return 'La confirmation du nouveau mot de passe ne correspond pas.';
    if (s.nouveauMotDePasse === s.motDePasseActuel) return 'Choisissez un mot de passe différent de votre mot de passe actuel.';
  }
  if (!/^\d{6}$/.test(s.nouveauPin)) return 'Votre nouveau PIN personnel doit comporter exactement 6 chiffres.';
  if (s.confirmationPin !== s.nouveauPin) return 'La confirmation du nouveau PIN ne correspond pas.';
  if (s.nouveauPin === s.pinActuel) return 'Choisissez un PIN différent de votre PIN actuel.';
  return null;
}
