/**
 * The collaborator client against the real collaboration server: the test
 * build of the desktop program starts its server on 127.0.0.1 (port chosen
 * here), and the client's own functions talk to it over the loopback:
 * invitation, first access, changes, conflict settled with force, offline
 * queue sent when the server is back, revocation.
 */
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { genererSel, hacherSecret } from '../../web/access';
import {
  ClientCollaborateur,
  connecterCollaborateur,
  demanderSel,
  depotConflitsLocal,
  ListeConflits,
  lireFileAttente,
  rejoindreEquipe,
  resoudreConflit,
  type ReponseApi,
} from '../../web/collaboration';
import { StockageMemoire } from '../../web/collaboration/serveurDeTest';
import { ouvrirFenetre, type Fenetre } from './outils';
import { portLibre, type SessionFenetre } from './webdriver';

const APPEL_COMMANDE = `
  const [commande, args, fini] = arguments;
  window.__TALMEO__.core.invoke(commande, args)
    .then((valeur) => fini({ ok: true, valeur }), (erreur) => fini({ ok: false, erreur: String(erreur) }));`;

describe('client collaborateur contre le serveur réel', () => {
  let fenetre: Fenetre;
  let session: SessionFenetre;
  let base = '';
  let port = 0;

  async function commande(nom: string, args: Record<string, unknown> = {}): Promise<Record<string, unknown>> {
    const r = await session.executerAsync<{ ok: boolean; valeur?: unknown; erreur?: string }>(APPEL_COMMANDE, nom, args);
    if (!r.ok) throw new Error(`${nom} : ${r.erreur}`);
    return typeof r.valeur === 'string' && r.valeur !== '' ? JSON.parse(r.valeur) : ((r.valeur ?? {}) as Record<string, unknown>);
  }

  /** Waits until the listener refuses connections (it stops within a few tens of milliseconds). */
  async function serveurArrete(): Promise<void> {
    const fin = Date.now() + 30_000;
    while (Date.now() < fin) {
      try {
        await (await fetch(`${base}/api/wifi/info`, { headers: { Connection: 'close' } })).text();
      } catch {
        return;
      }
      await new Promise((r) => setTimeout(r, 50));
    }
    throw new Error('le serveur répond encore');
  }

  beforeAll(async () => {
    fenetre = await ouvrirFenetre('talmeo-collab-');
    session = fenetre.session;

    // The main device's published copy: one collaborator at first access, one invitation, one sale.
    const sel = genererSel();
    const compte = {
      id: 'c1',
      identifiant: 'caisse2',
      nom_affiche: 'caisse2',
      nom_complet: 'Awa Nkounkou',
      role: 'gestionnaire',
      sel_hex: sel,
      pin_hash_hex: await hacherSecret('111111', sel),
      mot_de_passe_hash_hex: await hacherSecret('initial1', sel),
      actif: true,
      premier_acces: true,
      cree_le: '2026-11-28T08:00:00.000Z',
    };
    const snapshot = {
      app_nom: 'TALMEO Verolan',
      app_version: '1.0.1',
      identifiant_paquet: 'com.talmeo.verolan',
      structure: { nomOrganisme: 'Pharmacie du Plateau' },
      comptes: [compte],
      invitations: [
        { code: '042917', collaborateur_id: 'c1', identifiant: 'caisse2', statut: 'active', expire_le_ms: Date.now() + 900_000 },
      ],
      tables: {
        ventes_comptoir: [{ id: 'v1', nom_client: 'Mme Okemba', quantite: 1, version_enregistrement: 1, op_uuid: 'o-v1', cree_le: '2026-11-28T08:00:00.000Z' }],
      },
      tombstones: [],
    };
    port = await portLibre();
    const etat = await commande('demarrer_serveur_wifi', { port, snapshotJson: JSON.stringify(snapshot) });
    expect(etat.actif).toBe(true);
    port = Number(etat.port);
    base = `http://127.0.0.1:${port}`;
  });

  afterAll(async () => {
    await commande('arreter_serveur_wifi').catch(() => undefined);
    await fenetre?.fermer();
  });

  it('rejoint, personnalise ses accès, travaille, arbitre, file hors ligne, révocation', async () => {
    const options = { base };
    const jetonStocke = new StockageMemoire();
    const local = new StockageMemoire();
    const conflits = new ListeConflits(depotConflitsLocal(local));
    const client = new ClientCollaborateur({ base, stockageSession: jetonStocke, stockageLocal: local, conflits });

    // Invitation, then the salt and a first access that must carry the new secrets.
    const invitation = await rejoindreEquipe('042917', 'Navigateur collaborateur', options);
    expect(invitation).toMatchObject({ ok: true, identifiant: 'caisse2', premier_acces: true, a_mot_de_passe: true });
    const sel = await demanderSel(' CAISSE2 ', options);
    expect(sel.sel_hex).toBe(invitation.sel_hex);
    const identifiants = {
      identifiant: 'caisse2',
      sel: String(sel.sel_hex),
      pin: '111111',
      motDePasse: 'initial1',
      codeInvite: '042917',
      libelleAppareil: 'Navigateur collaborateur',
    };
    const sansNouveaux = await connecterCollaborateur(identifiants, { ...options, stockage: jetonStocke });
    expect(sansNouveaux.erreur).toBe(
      'Premier accès : vous devez définir votre nouveau mot de passe personnel (6+ caractères) et votre nouveau PIN à 6 chiffres.',
    );
    const connexion: ReponseApi = await connecterCollaborateur(
      { ...identifiants, nouveauPin: '222222', nouveauMotDePasse: 'perso-2026' },
      { ...options, stockage: jetonStocke },
    );
    expect(connexion).toMatchObject({ ok: true, compte: { identifiant: 'caisse2', premier_acces: false } });
    expect(connexion.compte).not.toHaveProperty('pin_hash_hex');
    expect(await client.ouvrirSession(connexion)).toBe(true);
    expect(client.etat.tables.ventes_comptoir.map((f) => f.id)).toEqual(['v1']);
    expect(client.etat.structure?.nomOrganisme).toBe('Pharmacie du Plateau');

    // The new PIN and password work at the next sign-in; the old ones do not.
    const nouveauSel = await demanderSel('caisse2', options);
    expect(nouveauSel.premier_acces).toBe(false);
    const ancienne = await connecterCollaborateur({ ...identifiants, sel: String(nouveauSel.sel_hex), codeInvite: '' }, { ...options, stockage: null });
    expect(ancienne).toMatchObject({ ok: false, erreur: 'Code PIN ou mot de passe incorrect.' });

    // A new sale and an edit of the published one.
    const creation = await client.envoyerChangement({
      type: 'upsert',
      table: 'ventes_comptoir',
      record: { id: 'v2', nom_client: 'M. Bouanga', quantite: 3, version_enregistrement: 1 },
    });
    expect(creation).toMatchObject({ ok: true, record: { id: 'v2', version_enregistrement: 1 } });
    const edition = await client.envoyerChangement({
      type: 'upsert',
      table: 'ventes_comptoir',
      record: { id: 'v1', nom_client: 'Mme Okemba', quantite: 2, version_enregistrement: 2 },
      base_version: 1,
    });
    expect(edition).toMatchObject({ ok: true, record: { id: 'v1', version_enregistrement: 2, quantite: 2 } });
    expect(client.etat.tables.ventes_comptoir.map((f) => [f.id, f.version_enregistrement])).toEqual([
      ['v1', 2],
      ['v2', 1],
    ]);

    // The same record edited from an older version: 409, kept as a conflict; keep mine.
    const perime = await client.envoyerChangement({
      type: 'upsert',
      table: 'ventes_comptoir',
      record: { id: 'v1', nom_client: 'Mme Okemba', quantite: 9, version_enregistrement: 2 },
      base_version: 1,
    });
    expect(perime).toMatchObject({ ok: false, conflit: true });
    expect(conflits.liste).toHaveLength(1);
    expect(conflits.liste[0].distant).toMatchObject({ version_enregistrement: 2, quantite: 2 });
    expect(await resoudreConflit(conflits.liste[0], 'local', { conflits, client })).toEqual({ ok: true });
    expect(conflits.liste).toEqual([]);
    expect(client.etat.tables.ventes_comptoir.find((f) => f.id === 'v1')).toMatchObject({ version_enregistrement: 3, quantite: 9 });

    // What the main device pulls: the changes in order, and the personalised account.
    const tirage = await commande('tirer_mutations_wifi');
    const mutations = tirage.mutations as { type: string; record: { id: string; version_enregistrement: number } }[];
    expect(mutations.map((m) => [m.record.id, m.record.version_enregistrement])).toEqual([
      ['v2', 1],
      ['v1', 2],
      ['v1', 3],
    ]);
    expect((tirage.comptes_maj as { premier_acces: boolean }[])[0].premier_acces).toBe(false);

    // Server stopped: three changes queued and shown at once; sent in order once it is back.
    await commande('arreter_serveur_wifi');
    await serveurArrete();
    for (const id of ['h1', 'h2', 'h3']) {
      const r = await client.envoyerChangement({ type: 'upsert', table: 'ventes_comptoir', record: { id, nom_client: id, version_enregistrement: 1 } });
      expect(r).toMatchObject({ ok: true, horsLigne: true });
    }
    expect(client.etat).toMatchObject({ enLigne: false, enAttente: 3 });
    expect(client.etat.tables.ventes_comptoir.slice(0, 3).map((f) => f.id)).toEqual(['h3', 'h2', 'h1']);
    await client.tic();
    expect(lireFileAttente(local)).toHaveLength(3);

    const relance = await commande('demarrer_serveur_wifi', { port, snapshotJson: '{}' });
    expect(relance.actif).toBe(true);
    await client.tic();
    expect(lireFileAttente(local)).toEqual([]);
    expect(client.etat).toMatchObject({ enLigne: true, enAttente: 0 });
    // The first pull is confirmed stored: only what came since is handed over.
    const suite = await commande('tirer_mutations_wifi', { accuse: tirage.jeton_tirage });
    expect((suite.mutations as { record: { id: string } }[]).map((m) => m.record.id)).toEqual(['h1', 'h2', 'h3']);

    // The owner revokes the device: the next refresh ends the session.
    // The client holds the session's handle: its token, then the channel's keys.
    await commande('revoquer_session_wifi', { token: client.etat.jeton.split('.')[0] });
    await client.rafraichirSnapshot();
    expect(client.etat).toMatchObject({ jeton: '', compte: null, message: 'Session révoquée par le Propriétaire.' });
    expect(jetonStocke.getItem('talmeo-wifi-secondary-token')).toBeNull();
  });
});
