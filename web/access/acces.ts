// Who uses the main device: the start-up decision, the first-run assistant's
// account creation and the PIN sign-in.

import { horodatageIso, nouvelUuid, type RecordStore } from '../engine';
import type { Compte } from './compte';
import { comptesActifs, MESSAGE_PROPRIETAIRE_EXISTANT, trouverCompte } from './comptes';
import { empreintesEgales, genererSel, hacherSecret } from './hachage';
import { ecrireSessionUid } from './session';
import { mentionsDuPays, paysParCode, type Structure } from './structure';

export const RAISON_DEMARRAGE = 'Saisissez votre code PIN à 6 chiffres pour accéder à vos données locales.';
export const RAISON_MANUELLE = 'Session verrouillée manuellement.';
export const RAISON_INACTIVITE = "Verrouillage automatique après 15 minutes d'inactivité.";
export const RAISON_ARRIERE_PLAN = 'Verrouillage automatique après 15 minutes en arrière-plan.';

export type EtatAcces =
  | { etat: 'assistant' }
  | { etat: 'verrouille'; compte: Compte; raison: string }
  | { etat: 'connecte'; compte: Compte };

/** Start-up decision from the stored accounts and the remembered session value. */
export function etatAcces(comptes: readonly Compte[], sessionUid: string | null): EtatAcces {
  if (comptes.length === 0) return { etat: 'assistant' };
  const memorise = sessionUid ? comptes.find((c) => c.id === sessionUid) : undefined;
  if (memorise && memorise.actif === true) return { etat: 'connecte', compte: memorise };
  return { etat: 'verrouille', compte: comptes[0], raison: RAISON_DEMARRAGE };
}

const SIX_CHIFFRES = /^[0-9]{6}$/;

/** Keeps only digits, at most six: what PIN inputs accept while typing. */
export function filtrerPin(saisie: string): string {
  return saisie.replace(/[^0-9]/g, '').slice(0, 6);
}

/** The assistant's refusal for these values, or null when they are acceptable. */
export function validerAssistant(identifiant: string, pin: string): string | null {
  if (identifiant.trim() === '') return "L'identifiant Propriétaire est obligatoire.";
  if (!SIX_CHIFFRES.test(pin)) return 'Le code PIN doit comporter exactement 6 chiffres.';
  return null;
}

export interface ValeursStructureAssistant {
  nomOrganisme: string;
  paysCode: string;
  villeSignature: string;
  signataireNom: string;
  signataireFonction: string;
}

/** The organisation profile built from the assistant's fields and the chosen country. */
export function construireStructure(v: ValeursStructureAssistant): Structure {
  const pays = paysParCode(v.paysCode);
  return {
    nomOrganisme: v.nomOrganisme.trim() || 'Mon Entreprise',
    niveaux: [],
    paysCode: pays.code,
    devise: pays.deviseAffichee,
    mentionsDroite: mentionsDuPays(pays),
    villeSignature: v.villeSignature.trim() || 'Brazzaville',
    signataireTitre: '',
    signataireNom: v.signataireNom.trim(),
    signataireFonction: v.signataireFonction.trim() || 'Le Responsable',
    afficherLogo: false,
    apposerSignature: false,
    apposerCachet: false,
  };
}

export interface OptionsAcces {
  horloge?: () => Date;
}

/**
 * Creates the owner account and the organisation profile, journals
 * "INITIALISATION" (the three in one transaction) and remembers the new
 * account for this browser session.
 */
export async function terminerAssistant(
  store: RecordStore,
  identifiant: string,
  pin: string,
  structure: Structure,
  options: OptionsAcces = {},
): Promise<Compte> {
  const refus = validerAssistant(identifiant, pin);
  if (refus) throw new Error(refus);
  const sel = genererSel();
  const pinHash = await hacherSecret(pin, sel);
  const nomAffiche = identifiant.trim();
  const compte: Compte = {
    id: nouvelUuid(),
    identifiant: nomAffiche,
    nom_affiche: nomAffiche,
    nom_complet: structure.signataireNom.trim() || nomAffiche,
    role: 'proprietaire',
    sel_hex: sel,
    pin_hash_hex: pinHash,
    actif: true,
    cree_le: horodatageIso(options.horloge?.() ?? new Date()),
  };
  // All or nothing: a failure leaves no half-initialised device, so the user can retry.
  if (!(await store.initialiserAppareil(compte, structure, compte.identifiant, structure.nomOrganisme))) {
    throw new Error(MESSAGE_PROPRIETAIRE_EXISTANT);
  }
  ecrireSessionUid(compte.id);
  return compte;
}

export type ResultatDeverrouillage = { ok: true; compte: Compte } | { ok: false; message: string; viderPin: boolean };

/**
 * Checks an identifier and a PIN against the stored accounts; on success the
 * account is remembered for this browser session. There is no attempt limit.
 */
export async function deverrouiller(
  comptes: readonly Compte[],
  identifiant: string,
  pin: string,
): Promise<ResultatDeverrouillage> {
  const cherche = identifiant.trim().toLowerCase();
  if (cherche === '') return { ok: false, message: 'Sélectionnez ou saisissez votre identifiant.', viderPin: false };
  if (!SIX_CHIFFRES.test(pin)) {
    return { ok: false, message: 'Saisissez votre code PIN personnel à 6 chiffres.', viderPin: false };
  }
  const compte = trouverCompte(comptes, cherche);
  if (!compte) return { ok: false, message: 'Identifiant introuvable sur cet appareil.', viderPin: false };
  if (compte.actif !== true) return { ok: false, message: 'Ce compte a été révoqué par le Propriétaire.', viderPin: false };
  const empreinte = await hacherSecret(pin, compte.sel_hex);
  if (!empreintesEgales(empreinte, String(compte.pin_hash_hex ?? ''))) {
    return { ok: false, message: 'Code PIN incorrect. Veuillez réessayer.', viderPin: true };
  }
  ecrireSessionUid(compte.id);
  return { ok: true, compte };
}

/** The identifier preselected on the sign-in screen: the first active account's, else the first one's. */
export function identifiantInitial(comptes: readonly Compte[]): string {
  return (comptesActifs(comptes)[0] ?? comptes[0])?.identifiant ?? '';
}

/**
 * The identifier the sign-in screen starts with: after a lock, the account
 * that was signed in while it may still sign in; otherwise (start-up, or that
 * account revoked meanwhile) the first active account's, else the first one's.
 * A revoked account is never preselected while an active one exists.
 */
export function identifiantPreselectionne(comptes: readonly Compte[], courant: Compte | null): string {
  const actuel = courant ? comptes.find((c) => c.id === courant.id) : undefined;
  if (actuel && actuel.actif === true) return actuel.identifiant;
  return identifiantInitial(comptes);
}
