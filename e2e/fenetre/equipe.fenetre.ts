import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { randomUUID } from 'node:crypto';
import jsQR from 'jsqr';
import { PNG } from 'pngjs';
import { appelerApi, attendre, attendreMessageEquipe, creerProprietaire, inviterCaisse2, LIRE_TABLE, lireTablePage, ouvrirEquipe, ouvrirFenetre, portLibre, premierAccesCaisse2, type Fenetre } from './outils';
import type { SessionFenetre } from './webdriver';

// The whole Wi-Fi loop in the real window: the owner shares and invites on the team screen; this
// process plays the collaborator's phone against the host's server on 127.0.0.1; the change
// reaches the main device's database and journal through the 2-second cycle.

const ECRIRE_META = `
  const [cle, valeur, fini] = arguments;
  const r = indexedDB.open('talmeo_com_talmeo_verolan');
  r.onsuccess = () => {
    const db = r.result;
    const tx = db.transaction('meta', 'readwrite');
    tx.objectStore('meta').put({ cle, valeur });
    tx.oncomplete = () => { db.close(); fini(true); };
    tx.onerror = () => { db.close(); fini(false); };
  };`;

// The test build's server listens on a port this test picks (TALMEO_PORT_WIFI_ESSAI).
let SERVEUR = '';

const api = (methode: string, chemin: string, corps?: unknown, jeton?: string) => appelerApi(SERVEUR, methode, chemin, corps, jeton);

describe('Équipe & Wi-Fi dans la fenêtre de bureau réelle', () => {
  let fenetre: Fenetre;
  let session: SessionFenetre;

  const element = (genre: string, nom: string, motif = false) => fenetre.element(genre, nom, motif);
  const cliquer = (genre: string, nom: string, motif = false) => fenetre.cliquer(genre, nom, motif);
  const attendreMessage = (motif: RegExp) => attendreMessageEquipe(session, motif);
  const lireTable = <T>(table: string) => lireTablePage<T>(session, table);

  let port = 0;

  beforeAll(async () => {
    port = await portLibre();
    SERVEUR = `http://127.0.0.1:${port}`;
    fenetre = await ouvrirFenetre('talmeo-equipe-', { TALMEO_PORT_WIFI_ESSAI: String(port) });
    session = fenetre.session;
  });
  afterAll(async () => fenetre?.fermer());

  it('partage, invitation par QR Code, changement d’un collaborateur reçu et journalisé, révocation, invitation expirée', async () => {
    await creerProprietaire(fenetre);
    await ouvrirEquipe(session);
    await cliquer('button', 'Activer le partage Wi-Fi local');
    const actif = await attendreMessage(new RegExp(`^Partage Wi-Fi local actif sur http://[^ ]+:${port}\\.`));
    const base = new RegExp(`sur (http://[^ ]+:${port})\\.`).exec(actif)![1];

    const code = await inviterCaisse2(fenetre);
    const lien = await session.executer<string>("return document.querySelector('[data-lien]').textContent");
    expect(lien).toBe(`${base}/rejoindre-equipe?invite=${code}`);
    await session.executer("document.querySelector('.talmeo-equipe-qr').scrollIntoView({ block: 'center' }); return 1");
    const png = PNG.sync.read(await session.capture());
    expect(jsQR(new Uint8ClampedArray(png.data), png.width, png.height)?.data).toBe(lien);

    // The collaborator's phone: join with the code, first access with new secrets.
    expect((await api('POST', '/api/wifi/rejoindre', { code })).statut).toBe(200);
    const connexion = await premierAccesCaisse2(SERVEUR, code, 'Téléphone essai');
    expect(connexion.statut).toBe(200);
    const jeton = String(connexion.json.token);
    const identites: Record<string, string> = {};
    for (const id of ['vente-wifi-1', 'vente-wifi-2']) {
      const op = randomUUID();
      const r = await api('POST', '/api/wifi/mutate', { type: 'upsert', table: 'ventes_comptoir', op_uuid: op, record: { id, quantite: 2 } }, jeton);
      expect(r.statut).toBe(200);
      identites[id] = op;
    }
    // A delete names the version it removes.
    const suppression = { type: 'delete', table: 'ventes_comptoir', op_uuid: randomUUID(), id: 'vente-wifi-2', base_op_uuid: identites['vente-wifi-2'] };
    expect((await api('POST', '/api/wifi/mutate', suppression, jeton)).statut).toBe(200);

    // The three changes may arrive over more than one cycle: wait for the last one (the delete's
    // journal entry), not for a count that the first upsert alone already gives.
    const ventes = await attendre(async () => {
      const v = await lireTable<{ id: string }>('ventes_comptoir');
      const j = await lireTable<{ action: string }>('journal');
      return v && v.length === 1 && j?.some((e) => e.action === 'SUPPRESSION_GROUPEE') ? v : null;
    }, 'vente reçue sur l’appareil maître', 30000);
    expect(ventes.map((v) => v.id)).toEqual(['vente-wifi-1']);
    const journal = (await lireTable<{ utilisateur: string; action: string; cible: string }>('journal'))!;
    expect(journal.filter((e) => e.cible === 'ventes_comptoir:vente-wifi-1').map((e) => [e.action, e.utilisateur])).toEqual([['CREATION', 'caisse2']]);
    expect(journal.filter((e) => e.action === 'SUPPRESSION_GROUPEE').map((e) => e.utilisateur)).toEqual(['caisse2']);
    await attendre(async () => {
      const c = (await lireTable<{ identifiant: string; premier_acces?: boolean; sel_hex: string }>('comptes'))!.find((x) => x.identifiant === 'caisse2');
      return c && c.premier_acces === false && c.sel_hex === connexion.nouveauSel;
    }, 'premier accès repris', 30000);

    // Revoking the device: its line goes, and the server refuses its next request.
    await element('h3', 'Appareils secondaires connectés (1)');
    await cliquer('button', 'Révoquer cet appareil');
    await attendreMessage(/^Appareil « caisse2 \(Téléphone essai\) » déconnecté et révoqué immédiatement\.$/);
    await element('h3', 'Appareils secondaires connectés (0)');
    const refus = await api('GET', '/api/wifi/snapshot', undefined, jeton);
    expect(refus.statut).toBe(401);

    // An invitation presented after its 15 minutes reads "expiree" after the next cycle.
    await cliquer('button', 'Inviter (15 min)');
    await attendreMessage(/^Nouvelle invitation 15 minutes générée pour Awa Nkounkou : code \d{6}\.$/);
    const code2 = await session.executer<string>("return document.querySelector('.talmeo-equipe-invitation').dataset.code");
    const stockees = (await session.executerAsync<{ valeur: Record<string, unknown>[] }[]>(LIRE_TABLE, 'meta'))!;
    const liste = stockees.find((p) => (p as unknown as { cle: string }).cle === 'invitations_equipe')!.valeur;
    const passees = liste.map((i) => (i.code === code2 ? { ...i, expire_le_ms: Date.now() - 1000, expire_le: new Date(Date.now() - 1000).toISOString() } : i));
    expect(await session.executerAsync<boolean>(ECRIRE_META, 'invitations_equipe', passees)).toBe(true);
    // Two publications later the server holds the list as stored now.
    const revision = Number((await api('GET', '/api/wifi/info')).json.revision);
    await attendre(async () => Number((await api('GET', '/api/wifi/info')).json.revision) >= revision + 2, 'deux publications', 30000);
    const expiree = await api('POST', '/api/wifi/rejoindre', { code: code2 });
    expect(expiree).toEqual({ statut: 400, json: { ok: false, erreur: 'Cette invitation de 15 minutes a expiré. Demandez-en une nouvelle au propriétaire.' } });
    await attendre(async () => {
      const metas = (await session.executerAsync<{ cle: string; valeur: { code: string; statut: string }[] }[]>(LIRE_TABLE, 'meta'))!;
      return metas.find((p) => p.cle === 'invitations_equipe')?.valeur.find((i) => i.code === code2)?.statut === 'expiree';
    }, 'statut expiree repris', 30000);
  });
});
