// Collaborator accounts created and revoked by the owner from the team screen.

import { horodatageIso, nouvelUuid, type RecordStore } from '../engine';
import type { Compte } from './compte';
import { ecrireCompte, modifierCompte, trouverCompte } from './comptes';
import { genererSel, hacherSecret } from './hachage';

export interface FormulaireCollaborateur {
  nomComplet: string;
  identifiant: string;
  motDePasse: string;
  pin: string;
  /** "gestionnaire", "operateur" or "lecteur". */
  role: string;
  telephoneWhatsapp: string;
}

export interface ContexteCollaborateurs {
  store: RecordStore;
  /** The signed-in owner's identifier, the journal's user. */
  utilisateur: string;
  /** For tests (fake IndexedDB). */
  fabrique?: IDBFactory;
  maintenant?: () => Date;
  /** Digest function (the Worker or WebCrypto path by default). */
  hacher?: (secret: string, selHex: string) => Promise<string>;
}

export interface ResultatCollaborateur {
  ok: boolean;
  message: string;
  compte?: Compte;
}

export const ROLES_COLLABORATEUR = ['gestionnaire', 'operateur', 'lecteur'] as const;

export const MESSAGE_FORMULAIRE_INCOMPLET =
  "Saisissez le nom complet, l'identifiant, un mot de passe initial (6 caractères min.) et un PIN initial à 6 chiffres.";
export const MESSAGE_IDENTIFIANT_EXISTANT = 'Cet identifiant existe déjà sur cet appareil.';

/**
 * Creates a collaborator account (first access still to personalise), then
 * `inviter` makes its first invitation, and journals "AJOUT_COLLABORATEUR".
 * Nothing is stored when the form is refused.
 */
export async function creerCollaborateur(
  ctx: ContexteCollaborateurs,
  f: FormulaireCollaborateur,
  inviter: (compte: Compte) => Promise<{ code: string }>,
): Promise<ResultatCollaborateur> {
  const nomComplet = f.nomComplet.trim();
  const identifiant = f.identifiant.trim().toLowerCase();
  if (nomComplet === '' || identifiant === '' || f.motDePasse.length < 6 || !/^\d{6}$/.test(f.pin)) {
    return { ok: false, message: MESSAGE_FORMULAIRE_INCOMPLET };
  }
  const existants = await ctx.store.lireComptes<Compte>();
  if (trouverCompte(existants, identifiant)) return { ok: false, message: MESSAGE_IDENTIFIANT_EXISTANT };
  const role = (ROLES_COLLABORATEUR as readonly string[]).includes(f.role) ? f.role : 'operateur';
  const hacher = ctx.hacher ?? ((secret: string, sel: string) => hacherSecret(secret, sel));
  const sel = genererSel();
  const [pinHash, mdpHash] = await Promise.all([hacher(f.pin, sel), hacher(f.motDePasse, sel)]);
  const compte: Compte = {
    id: nouvelUuid(),
    identifiant,
    nom_affiche: identifiant,
    nom_complet: nomComplet,
    role,
    sel_hex: sel,
    pin_hash_hex: pinHash,
    mot_de_passe_hash_hex: mdpHash,
    actif: true,
    premier_acces: true,
    telephone_whatsapp: f.telephoneWhatsapp.trim(),
    cree_le: horodatageIso(ctx.maintenant?.() ?? new Date()),
  };
  await ecrireCompte(compte, ctx.fabrique);
  const invitation = await inviter(compte);
  await ctx.store.ajouterJournal(ctx.utilisateur, 'AJOUT_COLLABORATEUR', identifiant, role);
  return {
    ok: true,
    compte,
    message: `Collaborateur créé (premier accès protégé). Invitation ${invitation.code} valable 15 minutes prête.`,
  };
}

/** Revokes an active collaborator or reactivates a revoked one; the owner's account never changes. */
export async function basculerActivation(ctx: ContexteCollaborateurs, compte: Compte): Promise<ResultatCollaborateur> {
  if (compte.role === 'proprietaire') return { ok: false, message: '' };
  // Only the switch's field, over the stored account: the screen's copy may be older.
  const modifie = await modifierCompte(compte.id, { actif: compte.actif !== true }, ctx.fabrique);
  if (!modifie) return { ok: false, message: '' };
  await ctx.store.ajouterJournal(
    ctx.utilisateur,
    modifie.actif ? 'REACTIVATION_COLLAB' : 'REVOCATION_COLLAB',
    compte.identifiant,
    compte.role,
  );
  return {
    ok: true,
    compte: modifie,
    message: modifie.actif ? `Compte ${compte.identifiant} réactivé.` : `Accès de ${compte.identifiant} révoqué immédiatement.`,
  };
}
