import { describe, expect, it } from 'vitest';
import { codeDepuisInvite, detecterCollaborateur, libelleAppareil, type PageObservee } from './detection';
import {
  CacheSnapshot,
  changerAcces,
  connecterCollaborateur,
  deconnecterCollaborateur,
  demanderSel,
  envoyerMutation,
  ErreurReseau,
  anticiperSnapshot,
  lireSnapshot,
  rejoindreEquipe,
  signalDelai,
} from './requetesCollaborateur';
import { sha256 } from '@noble/hashes/sha2.js';
import { bytesToHex } from '@noble/hashes/utils.js';
import { fetchScripte, jetonDeTest, json, StockageMemoire, StockagePlein, type Reponse } from './serveurDeTest';
import {
  ajouterFileAttente,
  CLE_FILE_ATTENTE,
  CLE_JETON,
  ecrireJeton,
  lireFileAttente,
  lireJeton,
  type ChangementWifi,
} from './stockageCollaborateur';

const JETON = jetonDeTest('ab');
const TOKEN = 'ab'.repeat(32);
const changement = (op: string, extra: Partial<ChangementWifi> = {}): ChangementWifi => ({
  op_uuid: op,
  type: 'upsert',
  table: 'ventes_comptoir',
  record: { id: `v-${op}`, nom_client: op },
  cree_le: '2026-11-28T09:15:02.417Z',
  ...extra,
});

describe('stockage du collaborateur', () => {
  it('keeps the token in session storage and erases it with an empty value', () => {
    const s = new StockageMemoire();
    expect(lireJeton(s)).toBe('');
    ecrireJeton(JETON, s);
    expect(s.getItem(CLE_JETON)).toBe(JETON);
    expect(lireJeton(s)).toBe(JETON);
    ecrireJeton('', s);
    expect(s.getItem(CLE_JETON)).toBeNull();
    expect(lireJeton(null)).toBe('');
  });

  it('reads a missing, broken or non-list queue as empty', () => {
    for (const brut of [null, 'pas du json', '{"a":1}', '"texte"']) {
      const s = new StockageMemoire();
      if (brut !== null) s.setItem(CLE_FILE_ATTENTE, brut);
      expect(lireFileAttente(s)).toEqual([]);
    }
    const throwing = { getItem: () => { throw new Error('SecurityError'); }, setItem: () => {}, removeItem: () => {} };
    expect(lireFileAttente(throwing)).toEqual([]);
    expect(lireJeton(throwing)).toBe('');
  });

  it('ajouterFileAttente replaces the change with the same op_uuid and appends at the end', () => {
    const s = new StockageMemoire();
    ajouterFileAttente(changement('a'), s);
    ajouterFileAttente(changement('b'), s);
    const { file, enregistre } = ajouterFileAttente(changement('a', { record: { id: 'v-a', nom_client: 'A2' } }), s);
    expect(enregistre).toBe(true);
    expect(file.map((c) => c.op_uuid)).toEqual(['b', 'a']);
    expect(lireFileAttente(s)).toEqual(file);
    expect(lireFileAttente(s)[1].record?.nom_client).toBe('A2');
  });

  it('reports a queue that could not be written', () => {
    const s = new StockagePlein();
    expect(ajouterFileAttente(changement('a'), s)).toMatchObject({ enregistre: false });
    expect(ajouterFileAttente(changement('a'), null)).toMatchObject({ enregistre: false });
  });
});

describe('detecterCollaborateur', () => {
  const page = (adresse: string, marqueurPresent: boolean, hotePresent = false): PageObservee => ({ adresse, marqueurPresent, hotePresent });
  const info = (corps: unknown, statut = 200, type = 'application/json') =>
    new Response(typeof corps === 'string' ? corps : JSON.stringify(corps), { status: statut, headers: { 'Content-Type': type } });
  const INFO = { mode_principal: true, app_nom: 'TALMEO Verolan', app_version: '1.0.1', structure_nom: 'Pharmacie du Plateau', revision: 7 };

  it.each<[string, PageObservee, Reponse | null, object]>([
    ['host window: no request', page('talmeo://app/index.html', true, true), null, { estSecondaire: false }],
    ['plain page without marker: no request', page('http://127.0.0.1:5173/', false), null, { estSecondaire: false }],
    ['marker and a text answer: not a collaborator', page('http://talmeo.lan:47820/', true), info('<html>', 200, 'text/html'), { estSecondaire: false }],
    ['marker and the server answers', page('http://talmeo.lan:47820/', true), info(INFO), { estSecondaire: true, ...INFO, mode_principal: undefined, inviteParam: '' }],
    ['marker, server says it is not a main device', page('http://talmeo.lan:47820/', true), info({ mode_principal: false }), { estSecondaire: false, inviteParam: '' }],
    ['join path without marker, server failing', page('http://talmeo.lan:47820/rejoindre-equipe', false), info({}, 500), { estSecondaire: true, inviteParam: '' }],
    ['invite in the host window still asks', page('talmeo://app/index.html?invite=%20123456%20', false, true), 'reseau', { estSecondaire: true, inviteParam: '123456' }],
    ['join path with invite', page('http://talmeo.lan:47820/rejoindre-equipe?invite=042917', false), info(INFO), { estSecondaire: true, ...INFO, mode_principal: undefined, inviteParam: '042917' }],
  ])('%s', async (_nom, p, reponse, attendu) => {
    const { fetch, requetes } = fetchScripte(() => reponse ?? 'reseau');
    const r = await detecterCollaborateur(p, { fetch });
    expect(r).toEqual(JSON.parse(JSON.stringify(attendu)));
    if (reponse === null) expect(requetes).toEqual([]);
    else expect(requetes.map((q) => [q.chemin, q.entetes.accept])).toEqual([['/api/wifi/info', 'application/json']]);
  });

  // A page served by the sharing server never becomes a main device: it would open its own
  // database and keep on the phone what is typed there.
  it.each<[string, PageObservee, Reponse[], object]>([
    ['network failure three times', page('http://talmeo.lan:47820/', true), ['reseau', 'reseau', 'reseau'], { estSecondaire: true, inviteParam: '', reseauIndisponible: true }],
    ['503 then a server that never answers', page('http://talmeo.lan:47820/rejoindre-equipe', true), [info({}, 503), 'pendu', info({}, 503)], { estSecondaire: true, inviteParam: '', reseauIndisponible: true }],
    ['back on the second try', page('http://talmeo.lan:47820/?invite=042917', true), ['reseau', info(INFO)], { estSecondaire: true, ...INFO, mode_principal: undefined, inviteParam: '042917' }],
  ])('served by the sharing server, %s: a collaborator', async (_nom, p, reponses, attendu) => {
    const { fetch, requetes } = fetchScripte((_r) => reponses[Math.min(requetes.length - 1, reponses.length - 1)]);
    const pauses: number[] = [];
    const r = await detecterCollaborateur(p, { fetch, delaiMs: 50, attendre: async (ms) => void pauses.push(ms) });
    expect(r).toEqual(JSON.parse(JSON.stringify(attendu)));
    expect(requetes).toHaveLength(reponses.length);
    expect(pauses).toHaveLength(reponses.length - 1);
  });

  it('keeps only the digits of the invite, at most six, for the code field', () => {
    expect(codeDepuisInvite('042917')).toBe('042917');
    expect(codeDepuisInvite('04-29a17 88')).toBe('042917');
    expect(codeDepuisInvite(undefined)).toBe('');
  });
});

describe('libelleAppareil', () => {
  it.each([
    ['Mozilla/5.0 (Linux; Android 13; TECNO KI5q) AppleWebKit/537.36', 'Téléphone / Tablette Android'],
    ['Mozilla/5.0 (iPhone; CPU iPhone OS 17_1 like Mac OS X)', 'iPhone / iPad'],
    ['Mozilla/5.0 (iPad; CPU OS 16_0 like Mac OS X)', 'iPhone / iPad'],
    ['Mozilla/5.0 (Windows NT 10.0; Win64; x64)', 'Ordinateur Windows'],
    ['Mozilla/5.0 (Macintosh; Intel Mac OS X 14_1)', 'Ordinateur Mac'],
    ['Mozilla/5.0 (X11; Linux x86_64) Chrome/120', 'Navigateur collaborateur'],
    ['', 'Navigateur collaborateur'],
  ])('%s', (agent, libelle) => {
    expect(libelleAppareil(agent)).toBe(libelle);
  });
});

describe('envoyerMutation', () => {
  const c = changement('op-1', { base_version: 3 });
  it.each<[string, Reponse, object]>([
    ['401 with the server message', json(401, { ok: false, erreur: 'Session révoquée par le Propriétaire.' }), { ok: false, revoque: true, erreur: 'Session révoquée par le Propriétaire.' }],
    ['401 without a body', new Response('', { status: 401 }), { ok: false, revoque: true, erreur: 'Session révoquée ou expirée.' }],
    ['403 role refusal', json(403, { ok: false, erreur: 'Rôle Lecteur : accès strictement en lecture seule.' }), { ok: false, erreur: 'Rôle Lecteur : accès strictement en lecture seule.' }],
    ['403 without message', new Response('x', { status: 403 }), { ok: false, erreur: 'Action refusée pour votre rôle.' }],
    [
      '409 conflict',
      json(409, { ok: false, conflit: true, erreur: 'Conflit de version : cette fiche a été modifiée ailleurs.', current: { id: 'v-op-1', version_enregistrement: 5 }, revision: 12 }),
      { ok: false, conflit: true, current: { id: 'v-op-1', version_enregistrement: 5 }, revision: 12, erreur: 'Conflit de version : cette fiche a été modifiée ailleurs.' },
    ],
    ['409 without message', json(409, {}), { ok: false, conflit: true, current: undefined, revision: undefined, erreur: 'Conflit de version.' }],
    ['200 accepted, unchanged', json(200, { ok: true, record: { id: 'v-op-1', version_enregistrement: 4 }, revision: 9 }), { ok: true, record: { id: 'v-op-1', version_enregistrement: 4 }, revision: 9 }],
    ['200 idempotent, unchanged', json(200, { ok: true, idempotent: true, revision: 9 }), { ok: true, idempotent: true, revision: 9 }],
    ['400 parameters, unchanged', json(400, { ok: false, erreur: 'Paramètres de mutation incomplets (table/op_uuid).' }), { ok: false, erreur: 'Paramètres de mutation incomplets (table/op_uuid).' }],
    ['network failure', 'reseau', { ok: false, horsLigne: true, erreur: 'Hors ligne : opération mise en attente de synchronisation.' }],
    ['an answer that is not JSON', new Response('<html>proxy</html>', { status: 200 }), { ok: false, horsLigne: true, erreur: 'Hors ligne : opération mise en attente de synchronisation.' }],
    ['a 409 whose body cannot be read stays to be sent again', new Response('<html>', { status: 409 }), { ok: false, horsLigne: true, erreur: 'Hors ligne : opération mise en attente de synchronisation.' }],
    ['a server that never answers (main PC asleep)', 'pendu', { ok: false, horsLigne: true, erreur: 'Hors ligne : opération mise en attente de synchronisation.' }],
  ])('%s', async (_nom, reponse, attendu) => {
    const { fetch, requetes } = fetchScripte(() => reponse);
    expect(await envoyerMutation(JETON, c, false, { fetch, delaiMs: 50 })).toEqual(attendu);
    expect(requetes[0]).toMatchObject({ methode: 'POST', chemin: '/api/wifi/mutate', corps: { ...c, force: false } });
    expect(requetes[0]).toMatchObject({ scellee: true, jeton: TOKEN });
  });

  it('sends force when asked', async () => {
    const { fetch, requetes } = fetchScripte(() => json(200, { ok: true }));
    await envoyerMutation(JETON, c, true, { fetch });
    expect(requetes[0].corps?.force).toBe(true);
  });
});

describe('signalDelai', () => {
  it('aborts after its deadline, also where AbortSignal.timeout is missing (older phone browsers)', async () => {
    const origine = AbortSignal.timeout;
    try {
      (AbortSignal as unknown as { timeout?: unknown }).timeout = undefined;
      const signal = signalDelai(20);
      expect(signal.aborted).toBe(false);
      await new Promise<void>((fini) => signal.addEventListener('abort', () => fini(), { once: true }));
      expect(signal.aborted).toBe(true);
    } finally {
      AbortSignal.timeout = origine;
    }
  });
});

describe('lireSnapshot', () => {
  const COPIE = { ok: true, revision: 4, compte: { identifiant: 'caisse2' }, structure: {}, tables: { ventes_comptoir: [{ id: 'v1' }] }, tombstones: [] };

  it('sends If-None-Match with the last ETag and gives back the same copy on a 304', async () => {
    let appel = 0;
    const { fetch, requetes } = fetchScripte(() => (++appel === 1 ? json(200, COPIE, { ETag: '"r4"' }) : new Response(null, { status: 304 })));
    const cache = new CacheSnapshot();
    const premier = await lireSnapshot(JETON, { fetch, cache });
    const second = await lireSnapshot(JETON, { fetch, cache });
    expect(premier).toEqual(COPIE);
    expect(second).toMatchObject({ ok: true, nonModifie: true, revision: 4 });
    expect(second.tables).toBe(premier.tables);
    expect(requetes[0].entetes['if-none-match']).toBeUndefined();
    expect(requetes[1]).toMatchObject({ scellee: true, jeton: TOKEN, entetes: { 'if-none-match': '"r4"' } });
    // Another token never reuses the cached copy.
    await lireSnapshot(jetonDeTest('cd'), { fetch, cache }).catch(() => undefined);
    expect(requetes[2].entetes['if-none-match']).toBeUndefined();
  });

  it.each([
    // Handed over once: the next read with its token asks the server again.
    ['is taken over by the first read with its token, once', JETON, 1, 2],
    // Left for its own token, whose next read takes it over.
    ['is left alone by a read with another token, which sends its own', jetonDeTest('cd'), 2, 2],
  ])('a read started ahead %s', async (_cas, jetonLu, apresPremiere, apresSeconde) => {
    const { fetch, requetes } = fetchScripte(() => json(200, COPIE, { ETag: '"r4"' }));
    anticiperSnapshot(JETON, { fetch });
    expect(requetes).toHaveLength(1);
    expect(await lireSnapshot(jetonLu, { fetch, cache: new CacheSnapshot() })).toEqual(COPIE);
    expect(requetes).toHaveLength(apresPremiere);
    expect(await lireSnapshot(JETON, { fetch, cache: new CacheSnapshot() })).toEqual(COPIE);
    expect(requetes).toHaveLength(apresSeconde);
  });

  it('works against a server without ETag', async () => {
    const { fetch, requetes } = fetchScripte(() => json(200, COPIE));
    const cache = new CacheSnapshot();
    await lireSnapshot(JETON, { fetch, cache });
    await lireSnapshot(JETON, { fetch, cache });
    expect(requetes.every((r) => r.entetes['if-none-match'] === undefined)).toBe(true);
  });

  it.each<[string, Reponse, object]>([
    ['401', json(401, { ok: false, erreur: 'Session expirée après 5 minutes d\'inactivité.' }), { ok: false, revoque: true, erreur: 'Session expirée après 5 minutes d\'inactivité.' }],
    ['403 without message', new Response('', { status: 403 }), { ok: false, revoque: true, erreur: 'Session expirée ou révoquée par le Propriétaire.' }],
    ['network failure', 'reseau', { ok: false, erreur: 'Réseau Wi-Fi temporairement inaccessible.' }],
  ])('%s', async (_nom, reponse, attendu) => {
    const { fetch } = fetchScripte(() => reponse);
    expect(await lireSnapshot(JETON, { fetch, cache: new CacheSnapshot() })).toEqual(attendu);
  });
});

describe('rejoindre, sel, connexion, déconnexion', () => {
  it('presents the trimmed code with the device label, asks the salt lower-cased and encoded', async () => {
    const { fetch, requetes } = fetchScripte(() => json(200, { ok: true }));
    await rejoindreEquipe(' 042917 ', 'iPhone / iPad', { fetch });
    await demanderSel('  Awa N&K ', { fetch });
    expect(requetes[0]).toMatchObject({ methode: 'POST', chemin: '/api/wifi/rejoindre', corps: { code: '042917', device_label: 'iPhone / iPad' } });
    expect(requetes[1]).toMatchObject({ methode: 'GET', chemin: '/api/wifi/salt?identifiant=awa%20n%26k' });
  });

  it('throws ErreurReseau when the main device cannot be reached', async () => {
    const { fetch } = fetchScripte(() => 'reseau');
    await expect(rejoindreEquipe('042917', 'x', { fetch })).rejects.toBeInstanceOf(ErreurReseau);
    await expect(demanderSel('awa', { fetch })).rejects.toBeInstanceOf(ErreurReseau);
  });

  const hacher = async (s: string, sel: string) => `${s}@${sel}`;
  const EMPREINTES: Record<string, string> = { caisse2: '111111@aainitial@aa', g: '123456@aa' };
  const serveur = (login: Reponse) =>
    fetchScripte(
      (r) => {
        if (r.chemin === '/api/wifi/defi') return json(200, { ok: true });
        if (r.chemin.startsWith('/api/wifi/salt')) return json(200, { ok: true, sel_hex: 'aa', a_mot_de_passe: true });
        return login;
      },
      { prs: (identifiant) => EMPREINTES[identifiant] ?? '' },
    );

  it('first access: digests first, then the challenge with this device\'s share; the rest travels sealed; the session is stored', async () => {
    const stockage = new StockageMemoire();
    const stockageAppareil = new StockageMemoire();
    const { fetch, requetes } = serveur(json(200, { ok: true, token: 'ef'.repeat(32), cle_appareil: 'k'.repeat(64), compte: { identifiant: 'caisse2' } }));
    const r = await connecterCollaborateur(
      { identifiant: ' Caisse2 ', sel: 'aa', pin: '111111', motDePasse: 'initial', codeInvite: '042917', nouveauPin: '222222', nouveauMotDePasse: 'secret-perso', libelleAppareil: 'x' },
      { fetch, stockage, stockageAppareil, hacher, nouveauSel: () => 'bb' },
    );
    expect(requetes[0]).toMatchObject({ methode: 'POST', chemin: '/api/wifi/defi', corps: { identifiant: 'caisse2' } });
    expect(Object.keys(requetes[0].corps ?? {}).sort()).toEqual(['identifiant', 'sid', 'ya']);
    expect(Object.keys(requetes[1].corps ?? {}).sort()).toEqual(['defi', 'identifiant', 'scelle', 'sid', 'ya']);
    expect(requetes[1].interieur).toEqual({
      code_invite: '042917',
      device_label: 'x',
      cle_appareil: '',
      nouveau_sel_hex: 'bb',
      nouveau_pin_hash_hex: '222222@bb',
      nouveau_mdp_hash_hex: 'secret-perso@bb',
    });
    // Nothing of the secrets in clear.
    const envoye = JSON.stringify(requetes.map((q) => q.corps));
    for (const secret of ['111111@aa', 'initial@aa', '222222@bb', 'secret-perso@bb']) expect(envoye).not.toContain(secret);
    expect(r.ok).toBe(true);
    expect(lireJeton(stockage)).toBe(r.token);
    expect(String(r.token).startsWith(`${'ef'.repeat(32)}.`)).toBe(true);
    // The device key comes back at the next sign-in of the account, sealed.
    const suivant = serveur(json(401, { ok: false, erreur: 'Code PIN ou mot de passe incorrect.' }));
    await connecterCollaborateur({ identifiant: 'caisse2', sel: 'aa', pin: '111111', motDePasse: 'initial', libelleAppareil: 'x' }, { fetch: suivant.fetch, stockage, stockageAppareil, hacher });
    expect(suivant.requetes[1].interieur?.cle_appareil).toBe('k'.repeat(64));
  });

  it('a wrong secret gives other keys: the server cannot open the sign-in, and no session is stored', async () => {
    const stockage = new StockageMemoire();
    const { fetch, requetes } = serveur(json(401, { ok: false, erreur: 'Code PIN ou mot de passe incorrect.' }));
    const r = await connecterCollaborateur({ identifiant: 'g', sel: 'aa', pin: '654321', nouveauPin: '12', libelleAppareil: 'x' }, { fetch, stockage, hacher });
    expect(r).toEqual({ ok: false, erreur: 'Code PIN ou mot de passe incorrect.' });
    expect(requetes[1].interieur).toBeUndefined();
    expect(lireJeton(stockage)).toBe('');
  });

  it('stops at a refused challenge and hands its refusal over', async () => {
    const refus = { ok: false, erreur: 'Connexion du Propriétaire depuis un téléphone non autorisée.' };
    const { fetch, requetes } = fetchScripte(() => json(403, refus));
    expect(await connecterCollaborateur({ identifiant: 'patron', sel: 'aa', pin: '123456', libelleAppareil: 'x' }, { fetch, stockage: null, stockageAppareil: null, hacher })).toEqual(refus);
    expect(requetes).toHaveLength(1);
  });

  it('changing the PIN sends the current and new digests sealed, and keeps the password under the new salt', async () => {
    const { fetch, requetes } = serveur(json(200, { ok: true, compte: { identifiant: 'caisse2' }, sessions_fermees: 1 }));
    const empreinte = async (s: string, sel: string) => bytesToHex(sha256(new TextEncoder().encode(`${s}@${sel}`)));
    const r = await changerAcces(JETON, { identifiant: 'Caisse2', pinActuel: '111111', motDePasseActuel: 'perso1', nouveauPin: '333333' }, { fetch, hacher: empreinte, nouveauSel: () => 'cc' });
    expect(r).toEqual({ ok: true, compte: { identifiant: 'caisse2' } });
    const envoi = requetes.find((q) => q.chemin === '/api/wifi/changer-acces');
    expect(envoi).toMatchObject({ scellee: true, jeton: TOKEN });
    expect(envoi?.corps).toEqual({
      pin_hash_hex: await empreinte('111111', 'aa'),
      mot_de_passe_hash_hex: await empreinte('perso1', 'aa'),
      nouveau_sel_hex: 'cc',
      nouveau_pin_hash_hex: await empreinte('333333', 'cc'),
      nouveau_mdp_hash_hex: await empreinte('perso1', 'cc'),
    });
    const refuse = serveur(json(401, { ok: false, erreur: 'Session révoquée par le Propriétaire.' }));
    expect(await changerAcces(JETON, { identifiant: 'x', pinActuel: '1', nouveauPin: '2' }, { fetch: refuse.fetch, hacher: empreinte })).toEqual({
      ok: false,
      revoque: true,
      erreur: 'Session révoquée par le Propriétaire.',
    });
    const injoignable = fetchScripte(() => 'reseau');
    expect((await changerAcces(JETON, { identifiant: 'x', pinActuel: '1', nouveauPin: '2' }, { fetch: injoignable.fetch })).erreur).toBe(
      "Impossible de joindre l'appareil maître sur le réseau Wi-Fi local.",
    );
  });

  it('logout erases the token first and ignores a network failure', async () => {
    const stockage = new StockageMemoire();
    ecrireJeton(JETON, stockage);
    const { fetch, requetes } = fetchScripte(() => 'reseau');
    await deconnecterCollaborateur(JETON, { fetch, stockage });
    expect(lireJeton(stockage)).toBe('');
    expect(requetes[0]).toMatchObject({ methode: 'POST', chemin: '/api/wifi/logout', scellee: true, jeton: TOKEN });
  });
});
