import { afterEach, describe, expect, it, vi } from 'vitest';
import { HostBridge, base64Octets, base64Texte, dossierApplication, lireResultatMaj, lireStatutWifi, lireTirage, statutWifiInactif } from './hostBridge';

type Fenetre = Record<string, unknown>;
const g = globalThis as unknown as Fenetre;

function installerHote(invoke: (c: string, a: Record<string, unknown>) => Promise<unknown>, interne = false) {
  if (interne) g.__TALMEO_INTERNALS__ = { invoke };
  else g.__TALMEO__ = { core: { invoke } };
}

afterEach(() => {
  delete g.__TALMEO__;
  delete g.__TALMEO_INTERNALS__;
  vi.unstubAllGlobals();
});

describe('encodage', () => {
  it('base64Octets couvre plusieurs tranches et reste du base64 standard', () => {
    const octets = new Uint8Array(70000).map((_, i) => (i * 7) % 256);
    expect(base64Octets(octets)).toBe(Buffer.from(octets).toString('base64'));
    expect(base64Octets(new Uint8Array([0xfb, 0xff]))).toBe('+/8=');
    expect(base64Octets(new Uint8Array())).toBe('');
  });
  it('base64Texte encode en UTF-8', () => {
    expect(base64Texte('été €')).toBe(Buffer.from('été €', 'utf8').toString('base64'));
  });
  it.each([
    ['TALMEO Verolan', 'TALMEO Verolan'],
    ['  Pharmacie Élite/Brazzaville ', 'Pharmacie EliteBrazzaville'],
    ['***', 'TALMEO'],
    ['', 'TALMEO'],
  ])('dossierApplication(%j) = %j', (nom, attendu) => {
    expect(dossierApplication(nom)).toBe(attendu);
  });
});

describe('sans hôte', () => {
  it('se rabat sur ce que fait un navigateur', async () => {
    expect(HostBridge.hotePresent()).toBe(false);
    expect(await HostBridge.etatServeurWifi()).toEqual(statutWifiInactif());
    vi.stubGlobal('location', { origin: 'http://192.168.1.5:47820' });
    expect(await HostBridge.demarrerServeurWifi('{}')).toEqual({ ...statutWifiInactif(), url_base: 'http://192.168.1.5:47820' });
    expect(await HostBridge.majSnapshotWifi('{}')).toEqual({ ok: false, revision: 0 });
    expect(await HostBridge.reconduireSnapshotWifi('1-2')).toEqual({ ok: false, revision: 0, texte_requis: true });
    expect(await HostBridge.tirerMutationsWifi()).toEqual({ mutations: [], sessions: [], revision: 0 });
    expect(await HostBridge.arreterServeurWifi()).toEqual({ ok: true });
    expect(await HostBridge.revoquerSessionWifi('x')).toEqual({ ok: true });
  });

  it('ouvre WhatsApp dans un nouvel onglet avec le destinataire par défaut', async () => {
    const ouvrir = vi.fn();
    vi.stubGlobal('window', { open: ouvrir });
    const r = await HostBridge.ouvrirWhatsApp('Bonjour & merci', '+242 06-12');
    expect(r.url).toBe('https://wa.me/2420612?text=Bonjour%20%26%20merci');
    expect(ouvrir).toHaveBeenCalledWith(r.url, '_blank', 'noopener,noreferrer');
    const defaut = await HostBridge.ouvrirWhatsApp('x', 'pas de chiffres');
    expect(defaut.url.startsWith('https://wa.me/242065000000?text=')).toBe(true);
  });
});

describe('avec hôte', () => {
  it('utilise l’interface publique avant l’interne et transmet les arguments exacts', async () => {
    const publique = vi.fn(async () => '/home/u/Documents/TALMEO Verolan/a.pdf');
    const interne = vi.fn(async () => 'interne');
    installerHote(interne, true);
    installerHote(publique);
    const r = await HostBridge.enregistrerFichier('a.pdf', 'application/pdf', 'QQ==', true);
    expect(publique).toHaveBeenCalledWith('enregistrer_fichier_local', {
      dossierApp: 'TALMEO Verolan', nomFichier: 'a.pdf', contenuBase64: 'QQ==', ouvrirApres: true,
    });
    expect(interne).not.toHaveBeenCalled();
    expect(r).toEqual({ ok: true, chemin: '/home/u/Documents/TALMEO Verolan/a.pdf',
      message: 'Fichier enregistré dans : /home/u/Documents/TALMEO Verolan/a.pdf' });
  });

  it('trouve l’interface interne seule', async () => {
    installerHote(async () => null, true);
    expect(HostBridge.hotePresent()).toBe(true);
  });

  it('transforme les échecs de l’hôte en messages ou en rejets selon l’opération', async () => {
    installerHote(async (c) => {
      if (c === 'etat_serveur_wifi') throw 'panne';
      throw 'Caractère base64 invalide';
    });
    expect(await HostBridge.enregistrerFichier('a.pdf', 'application/pdf', '-')).toEqual({
      ok: false, message: "Échec d'enregistrement Windows : Caractère base64 invalide" });
    expect(await HostBridge.partagerFichier('a.pdf', 'application/pdf', '-')).toEqual({
      ok: false, message: "Échec d'enregistrement Windows : Caractère base64 invalide" });
    expect(await HostBridge.etatServeurWifi()).toEqual(statutWifiInactif());
    await expect(HostBridge.demarrerServeurWifi('{}')).rejects.toThrow('Caractère base64 invalide');
    await expect(HostBridge.majSnapshotWifi('{}')).rejects.toThrow('Caractère base64 invalide');
  });

  it('analyse les réponses JSON du serveur Wi-Fi', async () => {
    const invoke = vi.fn(async (c: string) =>
      c === 'demarrer_serveur_wifi'
        ? JSON.stringify({ actif: true, ip: '192.168.1.5', port: 47820, url_base: 'http://192.168.1.5:47820', sessions: [], revision: 1 })
        : null);
    installerHote(invoke);
    const statut = await HostBridge.demarrerServeurWifi('{"a":1}');
    expect(statut.actif).toBe(true);
    expect(invoke).toHaveBeenCalledWith('demarrer_serveur_wifi', { port: 47820, snapshotJson: '{"a":1}' });
  });

  it('refuse en français un argument qui ne peut pas être transmis', async () => {
    const invoke = vi.fn(async () => null);
    installerHote(invoke);
    const r = await HostBridge.enregistrerFichier('a', 'b', { toString: () => 'x', f: () => 1 } as unknown as string);
    expect(r.ok).toBe(false);
    expect(r.message).toMatch(/^Échec d'enregistrement Windows : Arguments non transmissibles/);
    expect(invoke).not.toHaveBeenCalled();
  });

  it('ouvre WhatsApp par l’hôte et ne recourt à un onglet qu’en cas d’échec', async () => {
    const ouvrir = vi.fn();
    vi.stubGlobal('window', { open: ouvrir });
    const invoke = vi.fn(async () => null);
    installerHote(invoke);
    await HostBridge.ouvrirWhatsApp('salut');
    expect(invoke).toHaveBeenCalledWith('ouvrir_url_externe', { url: 'https://wa.me/242065000000?text=salut' });
    expect(ouvrir).not.toHaveBeenCalled();
    invoke.mockRejectedValueOnce('Ouverture externe impossible : x');
    await HostBridge.ouvrirWhatsApp('salut');
    expect(ouvrir).toHaveBeenCalledTimes(1);
  });
});

describe('host answers are checked, not cast', () => {
  it.each([
    ['not text', 42],
    ['not JSON', '{'],
    ['a list', '[]'],
    ['no state flag', '{"ip":"1.2.3.4"}'],
  ])('a Wi-Fi state that is %s is refused', (_cas, reponse) => {
    expect(() => lireStatutWifi(reponse)).toThrow('Réponse de l’hôte invalide');
  });

  it('fields of the wrong type take their neutral value; sessions keep only objects', () => {
    expect(lireStatutWifi('{"actif":true,"ip":7,"port":"47820","url_base":"http://x","sessions":[{"id":"a"},3,null],"revision":2}')).toEqual({
      actif: true, ip: '', port: 0, url_base: 'http://x', sessions: [{ id: 'a' }], revision: 2,
    });
    expect(lireResultatMaj('{"ok":true,"revision":"3","jeton_publication":5,"texte_requis":true}')).toEqual({ ok: true, revision: 0, texte_requis: true });
    expect(() => lireResultatMaj('{"revision":3}')).toThrow();
    expect(lireTirage('{"mutations":[{"op":1}],"sessions":"x","comptes_maj":[1]}')).toEqual({ mutations: [{ op: 1 }], sessions: [], revision: 0, comptes_maj: [1] });
    expect(() => lireTirage('{"mutations":{}}')).toThrow();
  });
});
