// Team invitations: a 6-digit code valid 15 minutes, the exact join link and
// the list kept under "invitations_equipe" (newest first, at most 30).

import { horodatageIso } from '../engine';

export type StatutInvitation = 'active' | 'reservee' | 'consommee' | 'expiree' | 'annulee';

export interface Invitation {
  code: string;
  collaborateur_id: string;
  identifiant: string;
  nom_complet: string;
  telephone_whatsapp: string;
  lien_local: string;
  cree_le: string;
  expire_le: string;
  expire_le_ms: number;
  statut: StatutInvitation | string;
}

export const CLE_INVITATIONS = 'invitations_equipe';
export const MAX_INVITATIONS = 30;
export const DUREE_INVITATION_MS = 900_000;
export const CHEMIN_REJOINDRE = '/rejoindre-equipe?invite=';

export interface ParametresInvitation {
  collaborateurId: string;
  identifiant: string;
  nomComplet: string;
  telephoneWhatsapp: string;
  adresseBase: string;
}

/** Fills an array from the cryptographic random source. */
export type SourceAleatoire = (tableau: Uint32Array) => void;

export const aleatoireCrypto: SourceAleatoire = (tableau) => {
  globalThis.crypto.getRandomValues(tableau);
};

/** Six decimal digits from one unsigned 32-bit random number, "000000" included. */
export function tirerCode(aleatoire: SourceAleatoire = aleatoireCrypto): string {
  const tableau = new Uint32Array(1);
  aleatoire(tableau);
  return String(tableau[0] % 1_000_000).padStart(6, '0');
}

/** The base address without its trailing "/", then the join path and the code. */
export function lienInvitation(adresseBase: string, code: string): string {
  return `${String(adresseBase ?? '').replace(/\/+$/, '')}${CHEMIN_REJOINDRE}${code}`;
}

/** True when a phone on the network can open links built on this base address. */
export function adresseJoignable(adresseBase: string): boolean {
  return /^https?:\/\//i.test(String(adresseBase ?? ''));
}

export function creerInvitation(
  p: ParametresInvitation,
  maintenantMs: number = Date.now(),
  aleatoire: SourceAleatoire = aleatoireCrypto,
): Invitation {
  const expire = maintenantMs + DUREE_INVITATION_MS;
  const code = tirerCode(aleatoire);
  return {
    code,
    collaborateur_id: p.collaborateurId,
    identifiant: p.identifiant,
    nom_complet: p.nomComplet,
    telephone_whatsapp: p.telephoneWhatsapp,
    lien_local: lienInvitation(p.adresseBase, code),
    cree_le: horodatageIso(new Date(maintenantMs)),
    expire_le: horodatageIso(new Date(expire)),
    expire_le_ms: expire,
    statut: 'active',
  };
}

export type ControleInvitation = { valide: true } | { valide: false; raison: string };

/** Expiry in milliseconds: `expire_le_ms` when present, else the time of `expire_le`. */
export function expirationMs(invitation: Partial<Invitation>): number {
  if (typeof invitation.expire_le_ms === 'number' && Number.isFinite(invitation.expire_le_ms)) return invitation.expire_le_ms;
  return new Date(String(invitation.expire_le ?? '')).getTime();
}

export function controlerInvitation(invitation: Invitation, code: string, maintenantMs: number = Date.now()): ControleInvitation {
  if (invitation.statut === 'annulee') return { valide: false, raison: 'Cette invitation a été annulée.' };
  if (invitation.statut === 'consommee') return { valide: false, raison: 'Cette invitation a déjà été utilisée.' };
  if (maintenantMs > new Date(invitation.expire_le).getTime()) {
    return { valide: false, raison: 'Cette invitation de 15 minutes a expiré. Demandez-en une nouvelle au propriétaire.' };
  }
  if (invitation.code !== String(code ?? '').trim()) return { valide: false, raison: "Code d'invitation incorrect." };
  return { valide: true };
}

/** The new invitation in front, the list cut to its 30 newest. */
export function ajouterInvitation(liste: readonly Invitation[], invitation: Invitation): Invitation[] {
  return [invitation, ...liste].slice(0, MAX_INVITATIONS);
}

/** A stored value read as an invitation list (anything else: null). */
export function commeListeInvitations(valeur: unknown): Invitation[] | null {
  if (!Array.isArray(valeur)) return null;
  return valeur.filter((v): v is Invitation => typeof v === 'object' && v !== null && !Array.isArray(v));
}
