// Credentials that change outside the first-run assistant: the owner's
// password that allows signing in from a phone (set on the main device), and
// the PINs and passwords that collaborators change from their phones (they
// come back with the server's accounts). Both are journalled "CHANGEMENT_ACCES".

import { horodatageIso, type RecordStore } from '../engine';
import type { Compte } from './compte';
import { ecrireCompte } from './comptes';
import { hacherSecret } from './hachage';

export const LONGUEUR_MOT_DE_PASSE_TELEPHONE = 8;
export const MESSAGE_MOT_DE_PASSE_COURT = 'Le mot de passe doit contenir au moins 8 caractères.';
export const MESSAGE_CONFIRMATION_DIFFERENTE = 'La confirmation du mot de passe ne correspond pas.';

export interface ContexteAcces {
  store: RecordStore;
  fabrique?: IDBFactory;
  maintenant?: () => Date;
  hacher?: (secret: string, selHex: string) => Promise<string>;
}

export interface ResultatAcces {
  ok: boolean;
  message: string;
  compte?: Compte;
}

/** The owner's account may sign in from a phone: it has a password digest. */
export function connexionTelephoneAutorisee(compte: Compte): boolean {
  return typeof compte.mot_de_passe_hash_hex === 'string' && compte.mot_de_passe_hash_hex !== '';
}

/** Sets (or replaces) the owner's password for signing in from a phone. */
export async function autoriserConnexionTelephone(
  ctx: ContexteAcces,
  compte: Compte,
  motDePasse: string,
  confirmation: string,
): Promise<ResultatAcces> {
  if (motDePasse.length < LONGUEUR_MOT_DE_PASSE_TELEPHONE) return { ok: false, message: MESSAGE_MOT_DE_PASSE_COURT };
  if (confirmation !== motDePasse) return { ok: false, message: MESSAGE_CONFIRMATION_DIFFERENTE };
  const hacher = ctx.hacher ?? ((s: string, sel: string) => hacherSecret(s, sel));
  const modifie: Compte = {
    ...compte,
    mot_de_passe_hash_hex: await hacher(motDePasse, compte.sel_hex),
    acces_modifie_le: horodatageIso(ctx.maintenant?.() ?? new Date()),
  };
  await ecrireCompte(modifie, ctx.fabrique);
  await ctx.store.ajouterJournal(compte.identifiant, 'CHANGEMENT_ACCES', compte.identifiant, 'mot_de_passe_telephone');
  return { ok: true, compte: modifie, message: 'Connexion depuis un téléphone autorisée.' };
}

/** Removes the owner's password: the account signs in on the main device only. */
export async function retirerConnexionTelephone(ctx: ContexteAcces, compte: Compte): Promise<ResultatAcces> {
  const { mot_de_passe_hash_hex: _retire, ...reste } = compte;
  const modifie: Compte = { ...reste, acces_modifie_le: horodatageIso(ctx.maintenant?.() ?? new Date()) };
  await ecrireCompte(modifie, ctx.fabrique);
  await ctx.store.ajouterJournal(compte.identifiant, 'CHANGEMENT_ACCES', compte.identifiant, 'telephone_retire');
  return { ok: true, compte: modifie, message: 'Connexion depuis un téléphone retirée.' };
}

const CHAMPS_ACCES = ['sel_hex', 'pin_hash_hex', 'mot_de_passe_hash_hex', 'acces_modifie_le'] as const;

function estObjet(v: unknown): v is Record<string, unknown> {
  return typeof v === 'object' && v !== null && !Array.isArray(v);
}

function nombre(v: unknown): number {
  return typeof v === 'number' && Number.isFinite(v) ? v : 0;
}

function texte(v: unknown): string {
  return typeof v === 'string' ? v : '';
}

/**
 * Stores the accounts the collaboration server changed. Credentials changed
 * here after the server's change (a newer `acces_modifie_le`) are kept; each
 * PIN or password change made from a phone (the server's `changements_acces`
 * count rose) is journalled in the name of its account.
 */
export async function accepterComptesRecus(
  store: RecordStore,
  recus: readonly unknown[],
  fabrique?: IDBFactory,
): Promise<void> {
  const stockes = new Map((await store.lireComptes<Compte>()).map((c) => [c.id, c]));
  for (const recu of recus) {
    if (!estObjet(recu) || texte(recu.id) === '') continue;
    const compte: Record<string, unknown> = { ...recu };
    const ancien: Record<string, unknown> | undefined = stockes.get(texte(recu.id)) as unknown as Record<string, unknown> | undefined;
    if (ancien && texte(ancien.acces_modifie_le) > texte(compte.acces_modifie_le)) {
      for (const champ of CHAMPS_ACCES) {
        if (champ in ancien) compte[champ] = ancien[champ];
        else delete compte[champ];
      }
    }
    await ecrireCompte(compte as unknown as Compte, fabrique);
    // The server counts the changes made from phones (a first access is not one of them).
    const change = ancien !== undefined && nombre(compte.changements_acces) > nombre(ancien.changements_acces);
    const identifiant = texte(compte.identifiant);
    if (change) await store.ajouterJournal(identifiant, 'CHANGEMENT_ACCES', identifiant, 'pin_modifie_wifi');
  }
}
