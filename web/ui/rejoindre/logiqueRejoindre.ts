// The Wi-Fi join screen's state and its two submits, without React: the
// invitation tab presents a code, the sign-in tab asks the salt, checks the
// fields in a fixed order (first-access rules included) and signs in. The
// requests are given, so the whole sequence is tested without a server.

import { filtrerPin, verifierPremierAcces } from '../../access';
import { codeDepuisInvite, type Identifiants, type ReponseApi } from '../../collaboration';

export type Onglet = 'invitation' | 'connexion';

export interface EtatRejoindre {
  onglet: Onglet;
  code: string;
  identifiant: string;
  /** The person's name, once an invitation or a salt answer told it. */
  nom: string;
  motDePasse: string;
  pin: string;
  nouveauMotDePasse: string;
  confirmationMotDePasse: string;
  nouveauPin: string;
  confirmationPin: string;
  /** The account's salt; empty until the server gave it. */
  sel: string;
  /** A password is expected (the account has one). */
  aMotDePasse: boolean;
  premierAcces: boolean;
  /** The invitation code accepted; the identifier is then read-only. */
  codeAccepte: string;
  info: string;
  erreur: string;
  occupe: boolean;
}

export type ChampRejoindre =
  | 'code'
  | 'identifiant'
  | 'motDePasse'
  | 'pin'
  | 'nouveauMotDePasse'
  | 'confirmationMotDePasse'
  | 'nouveauPin'
  | 'confirmationPin';

export type ActionRejoindre =
  | { type: 'onglet'; onglet: Onglet }
  | { type: 'champ'; champ: ChampRejoindre; valeur: string }
  | { type: 'debut' }
  | { type: 'fin'; partiel: Partial<EtatRejoindre> };

const CHAMPS_CHIFFRES: readonly ChampRejoindre[] = ['code', 'pin', 'nouveauPin', 'confirmationPin'];

/** The screen as it opens: invitation tab, code from the link, the shell's message in the error line. */
export function etatInitial(inviteParam: string | undefined, message: string): EtatRejoindre {
  return {
    onglet: 'invitation',
    code: codeDepuisInvite(inviteParam),
    identifiant: '',
    nom: '',
    motDePasse: '',
    pin: '',
    nouveauMotDePasse: '',
    confirmationMotDePasse: '',
    nouveauPin: '',
    confirmationPin: '',
    sel: '',
    aMotDePasse: true,
    premierAcces: false,
    codeAccepte: '',
    info: '',
    erreur: message,
    occupe: false,
  };
}

export function reduireRejoindre(etat: EtatRejoindre, action: ActionRejoindre): EtatRejoindre {
  switch (action.type) {
    case 'onglet':
      if (action.onglet === 'invitation') return { ...etat, onglet: 'invitation', erreur: '' };
      // "Connexion directe": whatever an earlier invitation or salt answer taught is forgotten.
      return { ...etat, onglet: 'connexion', sel: '', codeAccepte: '', premierAcces: false, aMotDePasse: true, erreur: '' };
    case 'champ': {
      const valeur = CHAMPS_CHIFFRES.includes(action.champ) ? filtrerPin(action.valeur) : action.valeur;
      if (action.champ === 'identifiant') {
        if (etat.codeAccepte) return etat;
        // Another identifier: the salt learnt for the previous one no longer applies.
        return { ...etat, identifiant: valeur, sel: '', premierAcces: false, aMotDePasse: true, nom: '' };
      }
      return { ...etat, [action.champ]: valeur };
    }
    case 'debut':
      return { ...etat, occupe: true, erreur: '' };
    case 'fin':
      return { ...etat, ...action.partiel, occupe: false };
  }
}

/** What the join screen needs from the network (the collaborator client's requests). */
export interface ServicesRejoindre {
  rejoindreEquipe(code: string, libelle: string): Promise<ReponseApi>;
  demanderSel(identifiant: string): Promise<ReponseApi>;
  connecterCollaborateur(ids: Identifiants): Promise<ReponseApi>;
  libelleAppareil: string;
}

function texte(v: unknown): string {
  return typeof v === 'string' ? v : '';
}

function erreurOu(r: ReponseApi, defaut: string): string {
  return typeof r.erreur === 'string' && r.erreur !== '' ? r.erreur : defaut;
}

/** Invitation tab submit: the changes to make to the screen. */
export async function validerInvitation(etat: EtatRejoindre, services: ServicesRejoindre): Promise<Partial<EtatRejoindre>> {
  const code = etat.code.trim();
  if (!/^\d{6}$/.test(code)) {
    return { erreur: "Saisissez le code d'invitation à 6 chiffres fourni par le Propriétaire.", info: '' };
  }
  let r: ReponseApi;
  try {
    r = await services.rejoindreEquipe(code, services.libelleAppareil);
  } catch {
    return { erreur: "Impossible de joindre l'appareil maître sur le réseau Wi-Fi local.", info: '' };
  }
  const identifiant = texte(r.identifiant);
  const sel = texte(r.sel_hex);
  if (r.ok !== true || !identifiant || !sel) {
    return { erreur: erreurOu(r, "Code d'invitation refusé par l'appareil maître."), info: '' };
  }
  const nom = texte(r.nom_complet) || identifiant;
  const premierAcces = r.premier_acces === true;
  return {
    identifiant,
    nom,
    sel,
    aMotDePasse: r.a_mot_de_passe === true,
    premierAcces,
    codeAccepte: code,
    onglet: 'connexion',
    erreur: '',
    info: premierAcces
      ? `Invitation validée pour ${nom}. Connectez-vous et personnalisez immédiatement votre mot de passe et votre PIN.`
      : `Invitation validée pour ${nom}. Saisissez vos identifiants.`,
  };
}

export interface IssueConnexion {
  partiel: Partial<EtatRejoindre>;
  /** The accepted sign-in answer (token, account, structure), handed to the shell. */
  session?: ReponseApi;
}

/** Sign-in tab submit, checks in their fixed order. */
export async function seConnecter(etat: EtatRejoindre, services: ServicesRejoindre): Promise<IssueConnexion> {
  const identifiant = etat.identifiant.trim().toLowerCase();
  if (!identifiant) return { partiel: { erreur: 'Saisissez votre identifiant collaborateur.' } };
  if (!/^\d{6}$/.test(etat.pin)) return { partiel: { erreur: 'Saisissez votre code PIN à 6 chiffres.' } };

  let { sel, aMotDePasse, premierAcces } = etat;
  const appris: Partial<EtatRejoindre> = {};
  if (!sel) {
    let r: ReponseApi;
    try {
      r = await services.demanderSel(identifiant);
    } catch {
      return { partiel: { erreur: "Erreur de communication avec l'appareil maître sur le Wi-Fi local." } };
    }
    if (r.ok !== true || !texte(r.sel_hex)) {
      return { partiel: { erreur: erreurOu(r, "Compte collaborateur introuvable sur l'appareil maître.") } };
    }
    sel = texte(r.sel_hex);
    aMotDePasse = r.a_mot_de_passe === true;
    premierAcces = r.premier_acces === true;
    Object.assign(appris, { sel, aMotDePasse, premierAcces }, texte(r.nom_complet) ? { nom: texte(r.nom_complet) } : {});
    if (premierAcces && (etat.nouveauMotDePasse === '' || etat.nouveauPin === '')) {
      return {
        partiel: {
          ...appris,
          erreur:
            'Premier accès détecté : définissez votre nouveau mot de passe personnel et votre nouveau PIN à 6 chiffres ci-dessous.',
        },
      };
    }
  }
  if (aMotDePasse && etat.motDePasse === '') return { partiel: { ...appris, erreur: 'Saisissez votre mot de passe.' } };
  if (premierAcces) {
    const refus = verifierPremierAcces({
      motDePasse: etat.motDePasse,
      aMotDePasse,
      pin: etat.pin,
      nouveauMotDePasse: etat.nouveauMotDePasse,
      confirmationMotDePasse: etat.confirmationMotDePasse,
      nouveauPin: etat.nouveauPin,
      confirmationPin: etat.confirmationPin,
    });
    if (refus) return { partiel: { ...appris, erreur: refus } };
  }

  let r: ReponseApi;
  try {
    r = await services.connecterCollaborateur({
      identifiant,
      sel,
      pin: etat.pin,
      ...(aMotDePasse ? { motDePasse: etat.motDePasse } : {}),
      ...(etat.codeAccepte ? { codeInvite: etat.codeAccepte } : {}),
      ...(premierAcces ? { nouveauPin: etat.nouveauPin, nouveauMotDePasse: etat.nouveauMotDePasse } : {}),
      libelleAppareil: services.libelleAppareil,
    });
  } catch {
    return { partiel: { ...appris, erreur: "Erreur de communication avec l'appareil maître sur le Wi-Fi local." } };
  }
  if (r.ok !== true || !texte(r.token) || typeof r.compte !== 'object' || r.compte === null) {
    return { partiel: { ...appris, erreur: erreurOu(r, "Connexion refusée par l'appareil maître.") } };
  }
  return { partiel: { ...appris, erreur: '' }, session: r };
}
