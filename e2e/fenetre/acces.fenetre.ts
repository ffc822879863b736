/**
 * Signing in from a phone by challenge against the real main device: the test
 * build runs in the real window (owner, team, sharing on 127.0.0.1 at a port
 * chosen here) and this process plays the phone with the client's own
 * functions. A collaborator signs in by challenge, changes its PIN (its other
 * session ends, the main device journals the change), the old PIN is refused;
 * the owner is refused until a password is set in the settings, then signs in.
 */
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { changerAcces, connecterCollaborateur, demanderSel } from '../../web/collaboration';
import { DELAI_TRAVAIL } from '../support/delais';
import { appelerApi, attendre, attendreMessageEquipe, creerProprietaire, inviterCaisse2, lireTablePage, ouvrirEquipe, ouvrirFenetre, portLibre, premierAccesCaisse2, type Fenetre } from './outils';

const MESSAGE_PARAMETRES = "return document.querySelector('.talmeo-message-parametres span')?.textContent ?? ''";

describe('Connexion par défi dans la fenêtre de bureau réelle', () => {
  let fenetre: Fenetre;
  let serveur = '';

  beforeAll(async () => {
    const port = await portLibre();
    serveur = `http://127.0.0.1:${port}`;
    fenetre = await ouvrirFenetre('talmeo-acces-', { TALMEO_PORT_WIFI_ESSAI: String(port) });
  });
  afterAll(async () => fenetre?.fermer());

  it('défi, changement de PIN, ancien PIN refusé, Propriétaire autorisé par un mot de passe', async () => {
    const { session } = fenetre;
    const options = { base: serveur, stockage: null };
    await creerProprietaire(fenetre);
    await ouvrirEquipe(session);
    await fenetre.cliquer('button', 'Activer le partage Wi-Fi local');
    await attendreMessageEquipe(session, /^Partage Wi-Fi local actif sur /);
    const code = await inviterCaisse2(fenetre);
    expect((await appelerApi(serveur, 'POST', '/api/wifi/rejoindre', { code })).statut).toBe(200);
    const premier = await premierAccesCaisse2(serveur, code, 'Téléphone essai');
    expect(premier.statut).toBe(200);
    const premierJeton = String(premier.json.token);

    // A sign-in by challenge with the personal secrets; what it sent cannot be sent again.
    const ids = { identifiant: 'caisse2', sel: premier.nouveauSel, pin: '654321', motDePasse: 'motdepasse2', libelleAppareil: 'Téléphone essai' };
    const connexion = await connecterCollaborateur(ids, options);
    expect(connexion).toMatchObject({ ok: true, compte: { identifiant: 'caisse2' } });
    const jeton = String(connexion.token);

    // The PIN changed from the phone: the other session ends, this one goes on.
    const change = await changerAcces(jeton, { identifiant: 'caisse2', pinActuel: '654321', motDePasseActuel: 'motdepasse2', nouveauPin: '135790' }, options);
    expect(change).toMatchObject({ ok: true });
    expect((await appelerApi(serveur, 'GET', '/api/wifi/snapshot', undefined, premierJeton)).statut).toBe(401);
    expect((await appelerApi(serveur, 'GET', '/api/wifi/snapshot', undefined, jeton)).statut).toBe(200);
    const sel = String((await demanderSel('caisse2', options)).sel_hex);
    expect(sel).not.toBe(premier.nouveauSel);
    expect(await connecterCollaborateur({ ...ids, sel }, options)).toMatchObject({ ok: false, erreur: 'Code PIN ou mot de passe incorrect.' });
    expect(await connecterCollaborateur({ ...ids, sel, pin: '135790' }, options)).toMatchObject({ ok: true });

    // The main device takes the new salt at its next cycle and journals the change.
    await attendre(async () => {
      const comptes = await lireTablePage<{ identifiant: string; sel_hex: string }>(session, 'comptes');
      const journal = await lireTablePage<{ action: string; cible: string }>(session, 'journal');
      return comptes?.find((c) => c.identifiant === 'caisse2')?.sel_hex === sel && journal?.some((e) => e.action === 'CHANGEMENT_ACCES' && e.cible === 'caisse2');
    }, 'changement de PIN repris et journalisé', DELAI_TRAVAIL);

    // The owner without a password is refused, with how to allow it.
    const comptes = (await lireTablePage<{ identifiant: string; role: string }>(session, 'comptes'))!;
    const identifiantProprietaire = comptes.find((c) => c.role === 'proprietaire')!.identifiant;
    const proprietaire = { identifiant: identifiantProprietaire, sel: '', pin: '482915', motDePasse: 'pharmacie-2026', libelleAppareil: 'Téléphone essai' };
    const refus = await connecterCollaborateur(proprietaire, options);
    expect(refus.ok).toBe(false);
    expect(refus.erreur).toMatch(/^Connexion du Propriétaire depuis un téléphone non autorisée\. .*« Connexion depuis un téléphone ».*8 caractères\.$/);

    // The owner sets a password in the settings; the server learns it at once.
    await fenetre.cliquer('button', 'Paramètres');
    await session.saisir(await fenetre.element('champ', 'Mot de passe (8 caractères min.) *'), 'pharmacie-2026');
    await session.saisir(await fenetre.element('champ', 'Confirmer le mot de passe *'), 'pharmacie-2026');
    await fenetre.cliquer('button', 'Autoriser la connexion depuis un téléphone');
    await attendre(async () => (await session.executer<string>(MESSAGE_PARAMETRES)) === 'Connexion depuis un téléphone autorisée.', 'mot de passe enregistré', DELAI_TRAVAIL);
    const selProprietaire = await attendre(async () => {
      const r = await demanderSel(identifiantProprietaire, options);
      return r.ok === true ? String(r.sel_hex) : null;
    }, 'compte publié avec son mot de passe', DELAI_TRAVAIL);
    expect(await connecterCollaborateur({ ...proprietaire, sel: selProprietaire, motDePasse: 'autre-chose' }, options)).toMatchObject({ ok: false, erreur: 'Code PIN ou mot de passe incorrect.' });
    expect(await connecterCollaborateur({ ...proprietaire, sel: selProprietaire }, options)).toMatchObject({ ok: true, compte: { role: 'proprietaire' } });
  });
});
