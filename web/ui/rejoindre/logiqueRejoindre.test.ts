import { describe, expect, it, vi } from 'vitest';
import type { Identifiants, ReponseApi } from '../../collaboration';
import { ErreurReseau } from '../../collaboration';
import {
  etatInitial,
  reduireRejoindre,
  seConnecter,
  validerInvitation,
  type EtatRejoindre,
  type ServicesRejoindre,
} from './logiqueRejoindre';

function services(reponses: Partial<Record<'rejoindre' | 'sel' | 'login', ReponseApi | Error>> = {}) {
  const rendre = (r: ReponseApi | Error | undefined) => (r instanceof Error ? Promise.reject(r) : Promise.resolve(r ?? {}));
  const s = {
    rejoindreEquipe: vi.fn((_code: string, _libelle: string) => rendre(reponses.rejoindre)),
    demanderSel: vi.fn((_id: string) => rendre(reponses.sel)),
    connecterCollaborateur: vi.fn((_ids: Identifiants) => rendre(reponses.login)),
    libelleAppareil: 'Téléphone / Tablette Android',
  } satisfies ServicesRejoindre;
  return s;
}

const base = (modif: Partial<EtatRejoindre> = {}): EtatRejoindre => ({ ...etatInitial('', ''), onglet: 'connexion', ...modif });

describe('join screen state', () => {
  it('opens on the invitation tab with the link’s digits and the shell’s message', () => {
    expect(etatInitial(' 04-29 17 ', 'Votre session a été révoquée ou a expiré.')).toMatchObject({
      onglet: 'invitation',
      code: '042917',
      erreur: 'Votre session a été révoquée ou a expiré.',
    });
    expect(etatInitial('12345678', '').code).toBe('123456');
    expect(etatInitial(undefined, '').code).toBe('');
  });

  it('"Connexion directe" forgets the invitation and the salt; typing another identifier forgets the salt', () => {
    const appris = base({ onglet: 'invitation', sel: 'ab', codeAccepte: '042917', premierAcces: true, aMotDePasse: false, erreur: 'x' });
    expect(reduireRejoindre(appris, { type: 'onglet', onglet: 'connexion' })).toMatchObject({
      onglet: 'connexion',
      sel: '',
      codeAccepte: '',
      premierAcces: false,
      aMotDePasse: true,
      erreur: '',
    });
    // Read-only once an invitation was accepted.
    expect(reduireRejoindre(appris, { type: 'champ', champ: 'identifiant', valeur: 'autre' }).identifiant).toBe('');
    const direct = base({ sel: 'ab', premierAcces: true, identifiant: 'caisse2' });
    expect(reduireRejoindre(direct, { type: 'champ', champ: 'identifiant', valeur: 'caisse3' })).toMatchObject({
      identifiant: 'caisse3',
      sel: '',
      premierAcces: false,
    });
    // PIN and code fields keep digits only, at most six.
    expect(reduireRejoindre(direct, { type: 'champ', champ: 'nouveauPin', valeur: '12a3456789' }).nouveauPin).toBe('123456');
  });
});

describe('invitation tab', () => {
  it.each<[string, string, Parameters<typeof services>[0], string]>([
    ['code too short', '04291', {}, "Saisissez le code d'invitation à 6 chiffres fourni par le Propriétaire."],
    ['refused with the server’s reason', '042917', { rejoindre: { ok: false, erreur: 'Invitation expirée.' } }, 'Invitation expirée.'],
    ['accepted without a salt', '042917', { rejoindre: { ok: true, identifiant: 'caisse2' } }, "Code d'invitation refusé par l'appareil maître."],
    ['main device unreachable', '042917', { rejoindre: new ErreurReseau() }, "Impossible de joindre l'appareil maître sur le réseau Wi-Fi local."],
  ])('%s', async (_cas, code, reponses, erreur) => {
    const s = services(reponses);
    expect(await validerInvitation(base({ onglet: 'invitation', code, info: 'ancien' }), s)).toEqual({ erreur, info: '' });
  });

  it('an accepted code opens the sign-in tab with what the server told', async () => {
    const s = services({
      rejoindre: { ok: true, identifiant: 'caisse2', nom_complet: 'Awa Nkounkou', sel_hex: 'ab12', a_mot_de_passe: true, premier_acces: true },
    });
    const partiel = await validerInvitation(base({ onglet: 'invitation', code: '042917' }), s);
    expect(s.rejoindreEquipe).toHaveBeenCalledWith('042917', 'Téléphone / Tablette Android');
    expect(partiel).toMatchObject({
      onglet: 'connexion',
      identifiant: 'caisse2',
      nom: 'Awa Nkounkou',
      sel: 'ab12',
      aMotDePasse: true,
      premierAcces: true,
      codeAccepte: '042917',
      info: 'Invitation validée pour Awa Nkounkou. Connectez-vous et personnalisez immédiatement votre mot de passe et votre PIN.',
    });
    const deja = services({ rejoindre: { ok: true, identifiant: 'caisse2', sel_hex: 'ab12', a_mot_de_passe: false, premier_acces: false } });
    expect(await validerInvitation(base({ code: '042917' }), deja)).toMatchObject({
      nom: 'caisse2',
      aMotDePasse: false,
      info: 'Invitation validée pour caisse2. Saisissez vos identifiants.',
    });
  });
});

describe('sign-in tab', () => {
  const complet = { identifiant: ' Caisse2 ', pin: '111111', motDePasse: 'initial1' };

  it.each<[string, Partial<EtatRejoindre>, Parameters<typeof services>[0], string]>([
    ['no identifier', { ...complet, identifiant: '  ' }, {}, 'Saisissez votre identifiant collaborateur.'],
    ['PIN of 5 digits', { ...complet, pin: '11111' }, {}, 'Saisissez votre code PIN à 6 chiffres.'],
    ['unknown account', complet, { sel: { ok: false } }, "Compte collaborateur introuvable sur l'appareil maître."],
    ['salt refused with a reason', complet, { sel: { ok: false, erreur: 'Compte désactivé.' } }, 'Compte désactivé.'],
    ['no password typed', { ...complet, motDePasse: '' }, { sel: { ok: true, sel_hex: 'ab', a_mot_de_passe: true } }, 'Saisissez votre mot de passe.'],
    ['salt unreachable', complet, { sel: new ErreurReseau() }, "Erreur de communication avec l'appareil maître sur le Wi-Fi local."],
    ['sign-in unreachable', { ...complet, sel: 'ab' }, { login: new ErreurReseau() }, "Erreur de communication avec l'appareil maître sur le Wi-Fi local."],
    ['sign-in refused', { ...complet, sel: 'ab' }, { login: { ok: false, erreur: 'Code PIN incorrect.' } }, 'Code PIN incorrect.'],
    ['answer without a token', { ...complet, sel: 'ab' }, { login: { ok: true, compte: {} } }, "Connexion refusée par l'appareil maître."],
  ])('%s', async (_cas, etat, reponses, erreur) => {
    const issue = await seConnecter(base(etat), services(reponses));
    expect(issue.partiel.erreur).toBe(erreur);
    expect(issue.session).toBeUndefined();
  });

  it('at first access stops once after the salt so that the new secrets can be typed, then checks them', async () => {
    const s = services({ sel: { ok: true, sel_hex: 'ab12', a_mot_de_passe: true, premier_acces: true, nom_complet: 'Awa Nkounkou' } });
    const premier = await seConnecter(base(complet), s);
    expect(premier.partiel).toEqual({
      sel: 'ab12',
      aMotDePasse: true,
      premierAcces: true,
      nom: 'Awa Nkounkou',
      erreur: 'Premier accès détecté : définissez votre nouveau mot de passe personnel et votre nouveau PIN à 6 chiffres ci-dessous.',
    });
    expect(s.connecterCollaborateur).not.toHaveBeenCalled();
    // The salt is known now: the first-access rules apply before anything is sent.
    const apres = base({ ...complet, ...premier.partiel, nouveauMotDePasse: 'perso-2026', confirmationMotDePasse: 'perso-2026', nouveauPin: '111111', confirmationPin: '111111' });
    expect((await seConnecter(apres, s)).partiel.erreur).toBe('Choisissez un PIN personnel différent du PIN initial.');
    expect(s.demanderSel).toHaveBeenCalledTimes(1);
    expect(s.connecterCollaborateur).not.toHaveBeenCalled();
  });

  it('sends exactly what the account calls for and hands the session over', async () => {
    const session = { ok: true, token: 't'.repeat(64), compte: { identifiant: 'caisse2' } };
    // First access after an invitation: current password, the code, the new secrets.
    const s = services({ login: session });
    const issue = await seConnecter(
      base({
        ...complet,
        sel: 'ab12',
        premierAcces: true,
        codeAccepte: '042917',
        nouveauMotDePasse: 'perso-2026',
        confirmationMotDePasse: 'perso-2026',
        nouveauPin: '222222',
        confirmationPin: '222222',
      }),
      s,
    );
    expect(issue.session).toBe(session);
    expect(s.connecterCollaborateur).toHaveBeenCalledWith({
      identifiant: 'caisse2',
      sel: 'ab12',
      pin: '111111',
      motDePasse: 'initial1',
      codeInvite: '042917',
      nouveauPin: '222222',
      nouveauMotDePasse: 'perso-2026',
      libelleAppareil: 'Téléphone / Tablette Android',
    });

    // An account without password signs in with the PIN alone; new secrets typed earlier are not sent.
    const sansMdp = services({ sel: { ok: true, sel_hex: 'cd', a_mot_de_passe: false, premier_acces: false }, login: session });
    const r = await seConnecter(base({ identifiant: 'lecteur1', pin: '333333', motDePasse: 'oublie', nouveauPin: '444444' }), sansMdp);
    expect(r.session).toBe(session);
    expect(sansMdp.demanderSel).toHaveBeenCalledWith('lecteur1');
    expect(sansMdp.connecterCollaborateur).toHaveBeenCalledWith({
      identifiant: 'lecteur1',
      sel: 'cd',
      pin: '333333',
      libelleAppareil: 'Téléphone / Tablette Android',
    });
  });
});
