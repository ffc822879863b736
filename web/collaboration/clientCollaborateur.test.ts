import { describe, expect, it } from 'vitest';
import type { Fiche } from '../engine';
import { ClientCollaborateur, superposerFile } from './clientCollaborateur';
import { depotConflitsLocal, ListeConflits } from './conflits';
import { fetchScripte, jetonDeTest, json, StockageMemoire, StockagePlein, type RequeteRecue, type Reponse } from './serveurDeTest';
import { ecrireFileAttente, ecrireJeton, lireFileAttente, lireJeton, lireRefus, CLE_REFUS, type ChangementWifi } from './stockageCollaborateur';

const JETON = jetonDeTest('ab');
const COMPTE = { id: 'c1', identifiant: 'caisse2', nom_complet: 'Awa Nkounkou', role: 'gestionnaire' };
const vente = (id: string, extra: Record<string, unknown> = {}) => ({ id, nom_client: `Client ${id}`, version_enregistrement: 1, ...extra });
const upsert = (op: string, record: Record<string, unknown>, extra: Partial<ChangementWifi> = {}): ChangementWifi => ({
  op_uuid: op,
  type: 'upsert',
  table: 'ventes_comptoir',
  record,
  cree_le: '2026-11-28T09:15:02.417Z',
  ...extra,
});

/**
 * A client over storage in memory and a scripted server whose snapshot holds
 * `tables`; `mutation` answers each POST /api/wifi/mutate.
 */
function preparer(options: {
  tables?: Record<string, unknown[]>;
  mutation?: (r: RequeteRecue, rang: number) => Reponse;
  snapshot?: () => Reponse;
  file?: ChangementWifi[];
  stockageLocal?: StockageMemoire;
}) {
  const session = new StockageMemoire();
  const local = options.stockageLocal ?? new StockageMemoire();
  ecrireJeton(JETON, session);
  if (options.file) ecrireFileAttente(options.file, local);
  let rang = 0;
  const serveur = fetchScripte((r) => {
    if (r.chemin === '/api/wifi/snapshot') {
      return options.snapshot?.() ?? json(200, { ok: true, revision: 3, compte: COMPTE, structure: { nomOrganisme: 'Pharmacie du Plateau' }, tables: options.tables ?? {}, tombstones: [] });
    }
    if (r.chemin === '/api/wifi/mutate') return options.mutation?.(r, rang++) ?? json(200, { ok: true, record: r.corps?.record, revision: 4 });
    return json(200, { ok: true });
  });
  const conflits = new ListeConflits(depotConflitsLocal(local));
  let n = 0;
  const client = new ClientCollaborateur({
    fetch: serveur.fetch,
    stockageSession: session,
    stockageLocal: local,
    conflits,
    horloge: () => new Date('2026-11-28T10:00:00.000Z'),
    uuid: () => `uuid-${++n}`,
  });
  const mutations = () => serveur.requetes.filter((r) => r.chemin === '/api/wifi/mutate');
  return { client, session, local, conflits, requetes: serveur.requetes, mutations };
}

describe('superposerFile', () => {
  it('lays the queue over the received tables in order; other tables are not shown', () => {
    const tables = superposerFile(
      { ventes_comptoir: [vente('a'), vente('b')], inconnue: [vente('z')], stock_medicaments: 'pas une liste' },
      [
        upsert('1', vente('b', { nom_client: 'B modifié' })),
        upsert('2', vente('n')),
        { op_uuid: '3', type: 'delete', table: 'ventes_comptoir', id: 'a', cree_le: '' },
        upsert('4', vente('x'), { table: 'inconnue' }),
        upsert('5', vente('p'), { table: 'suivi_patients' }),
      ],
    );
    expect(tables.ventes_comptoir.map((f) => [f.id, f.nom_client])).toEqual([['n', 'Client n'], ['b', 'B modifié']]);
    expect(tables.suivi_patients.map((f) => f.id)).toEqual(['p']);
    expect(tables.stock_medicaments).toEqual([]);
    expect(Object.keys(tables)).not.toContain('inconnue');
    expect(Object.keys(tables)).toHaveLength(5);
  });
});

describe('session', () => {
  it('resumes a stored token, takes the account and structure, and shows the tables', async () => {
    const { client } = preparer({ tables: { ventes_comptoir: [vente('a')] } });
    expect(await client.reprendreSession()).toBe(true);
    expect(client.etat).toMatchObject({ jeton: JETON, enLigne: true, compte: COMPTE, message: '' });
    expect(client.etat.structure?.nomOrganisme).toBe('Pharmacie du Plateau');
    expect(client.etat.structure?.villeSignature).toBe('Brazzaville');
    expect(client.etat.tables.ventes_comptoir.map((f) => f.id)).toEqual(['a']);
  });

  it('a stored token refused by the server is erased and its message kept for the join screen', async () => {
    const { client, session } = preparer({ snapshot: () => json(401, { ok: false, erreur: 'Session expirée (durée maximale de 24 heures atteinte).' }) });
    expect(await client.reprendreSession()).toBe(false);
    expect(lireJeton(session)).toBe('');
    expect(client.etat).toMatchObject({ jeton: '', compte: null, message: 'Session expirée (durée maximale de 24 heures atteinte).' });
  });

  it('a reload while the server is unreachable keeps the token; the next tick opens the session', async () => {
    let coupe = true;
    const { client, session } = preparer({ snapshot: () => (coupe ? 'reseau' : json(200, { ok: true, compte: COMPTE, tables: { ventes_comptoir: [vente('a')] } })) });
    expect(await client.reprendreSession()).toBe(false);
    expect(lireJeton(session)).toBe(JETON);
    expect(client.etat).toMatchObject({ jeton: JETON, compte: null, enLigne: false, message: "Impossible de joindre l'appareil maître sur le réseau Wi-Fi local." });
    coupe = false;
    await client.tic();
    expect(client.etat).toMatchObject({ jeton: JETON, compte: COMPTE, enLigne: true, message: '' });
    expect(client.etat.tables.ventes_comptoir.map((f) => f.id)).toEqual(['a']);
  });

  it('revocation during a refresh ends the session and clears account and tables', async () => {
    let revoque = false;
    const { client, session } = preparer({
      tables: { ventes_comptoir: [vente('a')] },
      snapshot: () => (revoque ? json(401, { ok: false, erreur: 'Session révoquée par le Propriétaire.' }) : undefined) ?? json(200, { ok: true, compte: COMPTE, tables: { ventes_comptoir: [vente('a')] } }),
    });
    await client.reprendreSession();
    revoque = true;
    await client.rafraichirSnapshot();
    expect(client.etat).toMatchObject({ jeton: '', compte: null, tables: {}, message: 'Session révoquée par le Propriétaire.' });
    expect(lireJeton(session)).toBe('');
  });

  it('a network failure keeps the session and the tables shown, offline', async () => {
    let coupe = false;
    const { client } = preparer({ snapshot: () => (coupe ? 'reseau' : json(200, { ok: true, compte: COMPTE, tables: { ventes_comptoir: [vente('a')] } })) });
    await client.reprendreSession();
    const avant = client.etat.tables;
    coupe = true;
    await client.rafraichirSnapshot();
    expect(client.etat).toMatchObject({ jeton: JETON, enLigne: false });
    expect(client.etat.tables).toBe(avant);
  });

  it('keeps the same tables on a 304 while the queue is unchanged', async () => {
    let appel = 0;
    const { client, requetes } = preparer({
      snapshot: () => (++appel === 1 ? json(200, { ok: true, compte: COMPTE, tables: { ventes_comptoir: [vente('a')] } }, { ETag: '"3"' }) : new Response(null, { status: 304 })),
    });
    await client.reprendreSession();
    const avant = client.etat.tables;
    await client.rafraichirSnapshot();
    expect(requetes[1].entetes['if-none-match']).toBe('"3"');
    expect(client.etat.tables).toBe(avant);
    expect(client.etat.enLigne).toBe(true);
  });
});

describe('envoyerChangement', () => {
  it('without a session: not sent', async () => {
    const { client, session, mutations } = preparer({});
    session.removeItem('talmeo-wifi-secondary-token');
    const c = new ClientCollaborateur({ stockageSession: session, stockageLocal: new StockageMemoire() });
    expect(await c.envoyerChangement({ type: 'upsert', table: 'ventes_comptoir', record: vente('a') })).toMatchObject({ ok: false, message: 'Session Wi-Fi non active.' });
    expect(client).toBeDefined();
    expect(mutations()).toEqual([]);
  });

  it('offline: queued, shown at the top at once and counted', async () => {
    let coupe = false;
    const { client, local } = preparer({ tables: { ventes_comptoir: [vente('a')] }, mutation: () => (coupe ? 'reseau' : json(200, { ok: true })) });
    await client.reprendreSession();
    coupe = true;
    const r = await client.envoyerChangement({ type: 'upsert', table: 'ventes_comptoir', record: vente('n'), base_version: 0 });
    expect(r).toEqual({ ok: true, horsLigne: true, record: vente('n'), message: 'Hors ligne : opération mise en brouillon local et sera synchronisée au retour du Wi-Fi.' });
    expect(client.etat.tables.ventes_comptoir.map((f) => f.id)).toEqual(['n', 'a']);
    expect(client.etat).toMatchObject({ enLigne: false, enAttente: 1 });
    expect(lireFileAttente(local)).toEqual([
      { type: 'upsert', table: 'ventes_comptoir', record: vente('n'), base_version: 0, op_uuid: 'uuid-1', cree_le: '2026-11-28T10:00:00.000Z', compte_id: 'c1' },
    ]);
  });

  it('offline with storage that refuses the queue: reported as not saved, nothing shown', async () => {
    const { client } = preparer({ tables: { ventes_comptoir: [vente('a')] }, mutation: () => 'reseau', stockageLocal: new StockagePlein() });
    await client.reprendreSession();
    const r = await client.envoyerChangement({ type: 'upsert', table: 'ventes_comptoir', record: vente('n') });
    expect(r.ok).toBe(false);
    expect(r.message).toMatch(/n'est pas enregistrée/);
    expect(client.etat.tables.ventes_comptoir.map((f) => f.id)).toEqual(['a']);
  });

  it('uses the record op_uuid; accepted changes refresh the copy and return the stored record', async () => {
    let tables: Record<string, unknown[]> = { ventes_comptoir: [] };
    const { client, mutations } = preparer({
      snapshot: () => json(200, { ok: true, compte: COMPTE, tables }),
      mutation: (r) => {
        const stocke = { ...(r.corps?.record as object), version_enregistrement: 1 };
        tables = { ventes_comptoir: [stocke] };
        return json(200, { ok: true, record: stocke, revision: 4 });
      },
    });
    await client.reprendreSession();
    const r = await client.envoyerChangement({ type: 'upsert', table: 'ventes_comptoir', record: { id: 'v', op_uuid: 'op-du-record' } });
    expect(mutations()[0].corps).toMatchObject({ op_uuid: 'op-du-record', force: false, cree_le: '2026-11-28T10:00:00.000Z' });
    expect(r).toEqual({ ok: true, record: { id: 'v', op_uuid: 'op-du-record', version_enregistrement: 1 } });
    expect(client.etat.tables.ventes_comptoir.map((f) => f.id)).toEqual(['v']);
  });

  it('a request that gets no answer in time (main PC asleep) is queued like an offline one', async () => {
    const session = new StockageMemoire();
    ecrireJeton(JETON, session);
    const local = new StockageMemoire();
    const serveur = fetchScripte((r) => (r.chemin === '/api/wifi/mutate' ? 'pendu' : json(200, { ok: true, compte: COMPTE, tables: {} })));
    const client = new ClientCollaborateur({ fetch: serveur.fetch, stockageSession: session, stockageLocal: local, delaiMs: 50 });
    await client.reprendreSession();
    const r = await client.envoyerChangement({ type: 'upsert', table: 'ventes_comptoir', record: vente('n', { op_uuid: 'op-n' }) });
    expect(r).toMatchObject({ ok: true, horsLigne: true });
    expect(lireFileAttente(local).map((c) => c.op_uuid)).toEqual(['op-n']);
  });

  // Each change says which version it was based on: the form's, else the one shown.
  it.each<[string, Parameters<ClientCollaborateur['envoyerChangement']>[0], string | undefined]>([
    ['a delete: the record shown', { type: 'delete', table: 'ventes_comptoir', id: 'a' }, 'op-a'],
    ['an edit of the version shown', { type: 'upsert', table: 'ventes_comptoir', record: vente('a', { nom_client: 'x' }), base_version: 2 }, 'op-a'],
    ['an edit of another version with the same record', { type: 'upsert', table: 'ventes_comptoir', record: vente('a'), base_version: 1 }, undefined],
    ['the identity the form read wins', { type: 'upsert', table: 'ventes_comptoir', record: vente('a'), base_version: 2, base_op_uuid: 'op-lu' }, 'op-lu'],
    ['a creation', { type: 'upsert', table: 'ventes_comptoir', record: vente('n') }, undefined],
  ])('base identity, %s', async (_nom, demande, base) => {
    const { client, mutations } = preparer({ tables: { ventes_comptoir: [vente('a', { op_uuid: 'op-a', version_enregistrement: 2 })] } });
    await client.reprendreSession();
    await client.envoyerChangement(demande);
    expect(mutations()[0].corps?.base_op_uuid).toBe(base);
  });

  it.each<[string, Reponse, object, boolean]>([
    ['a 409 becomes a conflict', json(409, { ok: false, conflit: true, current: vente('a', { version_enregistrement: 5 }), revision: 9 }), { ok: false, conflit: true, message: 'Conflit de version détecté (HTTP 409) : choisissez la version à conserver.' }, true],
    ['a role refusal is reported, the session goes on', json(403, { ok: false, erreur: 'Rôle Lecteur : accès strictement en lecture seule.' }), { ok: false, erreur: 'Rôle Lecteur : accès strictement en lecture seule.' }, false],
    ['a 401 ends the session', json(401, { ok: false, erreur: 'Session révoquée par le Propriétaire.' }), { ok: false, erreur: 'Session révoquée par le Propriétaire.' }, false],
  ])('%s', async (nom, reponse, attendu, conflit) => {
    const { client, conflits } = preparer({ tables: { ventes_comptoir: [vente('a')] }, mutation: () => reponse });
    await client.reprendreSession();
    const envoye = vente('a', { version_enregistrement: 4, nom_client: 'Mien' });
    expect(await client.envoyerChangement({ type: 'upsert', table: 'ventes_comptoir', record: envoye, base_version: 3 })).toMatchObject(attendu);
    expect(conflits.liste).toEqual(conflit ? [{ id: 'a', table: 'ventes_comptoir', local: envoye, distant: vente('a', { version_enregistrement: 5 }), source: 'wifi', compte_id: 'c1' }] : []);
    expect(client.etat.jeton).toBe(nom.includes('401') ? '' : JETON);
  });

  // A delete the server refuses because the record changed since: the conflict dialog is
  // offered (the local side is the deletion), whether the delete was sent at once or queued.
  const ACTUELLE = vente('a', { op_uuid: 'op-b', version_enregistrement: 3, nom_client: 'Changé ailleurs' });
  const CONFLIT_SUPPRESSION = { id: 'a', table: 'ventes_comptoir', distant: ACTUELLE, source: 'wifi', compte_id: 'c1', suppression: 'local' };
  it.each<[string, Reponse, boolean]>([
    ['a 409 on a delete opens the conflict dialog', json(409, { ok: false, conflit: true, erreur: 'Conflit de version.', current: ACTUELLE, revision: 9 }), true],
    ['a delete accepted deletes', json(200, { ok: true, revision: 9 }), false],
    ['a 409 whose answer names no record is a refusal, not a conflict', json(409, { ok: false, conflit: true, erreur: 'Conflit de version.' }), false],
  ])('delete, %s', async (_nom, reponse, conflit) => {
    const { client, conflits, mutations } = preparer({ tables: { ventes_comptoir: [vente('a', { op_uuid: 'op-a' })] }, mutation: () => reponse });
    await client.reprendreSession();
    const r = await client.envoyerChangement({ type: 'delete', table: 'ventes_comptoir', id: 'a' });
    expect(r.conflit === true).toBe(conflit);
    if (conflit) expect(r.message).toBe('Conflit de version détecté (HTTP 409) : choisissez la version à conserver.');
    const op = mutations()[0].corps?.op_uuid;
    expect(conflits.liste).toEqual(conflit ? [{ ...CONFLIT_SUPPRESSION, local: { id: 'a', op_uuid: op } }] : []);
  });

  it('a queued delete refused with 409 becomes a conflict, not a refusal, and leaves the queue', async () => {
    const suppression: ChangementWifi = { op_uuid: 'd1', type: 'delete', table: 'ventes_comptoir', id: 'a', base_op_uuid: 'op-a', compte_id: 'c1', cree_le: '' };
    const { client, conflits, local } = preparer({
      tables: { ventes_comptoir: [ACTUELLE] },
      file: [suppression],
      mutation: () => json(409, { ok: false, conflit: true, erreur: 'Conflit de version.', current: ACTUELLE }),
    });
    await client.reprendreSession();
    await client.viderFileAttente();
    expect(conflits.liste).toEqual([{ ...CONFLIT_SUPPRESSION, local: { id: 'a', op_uuid: 'd1' } }]);
    expect(client.etat.refusFile).toBe('');
    expect(lireFileAttente(local)).toEqual([]);
  });
});

describe('file par compte', () => {
  it('on a shared device, each person\'s queued changes are sent only under that person\'s session', async () => {
    const AUTRE = { ...COMPTE, id: 'c2', identifiant: 'caisse3' };
    const file = [
      upsert('o1', vente('n1'), { compte_id: 'c1' }),
      upsert('o2', vente('n2'), { compte_id: 'c2' }),
      upsert('o3', vente('n3'), { compte_id: 'c1' }),
    ];
    let compte: Record<string, unknown> = AUTRE;
    const { client, local, mutations } = preparer({
      file,
      snapshot: () => json(200, { ok: true, compte, tables: {} }),
      // The next person's role may not write: a refusal must not drop the first person's sales.
      mutation: (r) => (compte === AUTRE && r.corps?.op_uuid !== 'o2' ? json(403, { ok: false, erreur: 'Rôle Lecteur : accès strictement en lecture seule.' }) : json(200, { ok: true })),
    });
    await client.reprendreSession();
    expect(client.etat).toMatchObject({ enAttente: 1, enAttenteAutres: 2 });
    await client.viderFileAttente();
    expect(mutations().map((r) => r.corps?.op_uuid)).toEqual(['o2']);
    expect(lireFileAttente(local).map((c) => c.op_uuid)).toEqual(['o1', 'o3']);
    expect(client.etat).toMatchObject({ enAttente: 0, enAttenteAutres: 2, refusFile: '' });
    // Their author signs in again on the device: they go.
    compte = COMPTE;
    await client.rafraichirSnapshot();
    await client.viderFileAttente();
    expect(mutations().map((r) => r.corps?.op_uuid)).toEqual(['o2', 'o1', 'o3']);
    expect(lireFileAttente(local)).toEqual([]);
  });

  it('another account\'s queued changes (revoked since) are handed to the owner on request, named; one not taken stays', async () => {
    const file = [
      upsert('o1', vente('n1'), { compte_id: 'revoque' }),
      upsert('o2', vente('n2'), { compte_id: 'c1' }),
      upsert('o3', vente('n3'), { compte_id: 'revoque' }),
    ];
    const { client, local, mutations } = preparer({
      file,
      snapshot: () => json(200, { ok: true, compte: COMPTE, tables: {} }),
      mutation: (r) => (r.corps?.op_uuid === 'o3' ? json(403, { ok: false, erreur: 'Rôle Opérateur : suppression réservée au Gestionnaire ou au Propriétaire.' }) : json(200, { ok: true, remise: true })),
    });
    await client.reprendreSession();
    expect(client.etat).toMatchObject({ enAttente: 1, enAttenteAutres: 2 });
    expect(await client.remettreAutres()).toEqual({ remis: 1, restants: 1 });
    expect(mutations().map((r) => [r.corps?.op_uuid, r.corps?.remise_de])).toEqual([
      ['o1', 'revoque'],
      ['o3', 'revoque'],
    ]);
    expect(lireFileAttente(local).map((c) => c.op_uuid)).toEqual(['o2', 'o3']);
    expect(client.etat).toMatchObject({ enAttente: 1, enAttenteAutres: 1 });
  });
});

describe('viderFileAttente', () => {
  const trois = [upsert('o1', vente('n1')), upsert('o2', vente('n2')), upsert('o3', vente('n3'))];

  it('sends the queue in order and empties it, then refreshes', async () => {
    const { client, local, mutations, requetes } = preparer({ file: trois });
    await client.reprendreSession();
    expect(client.etat.enAttente).toBe(3);
    expect(client.etat.tables.ventes_comptoir.map((f) => f.id)).toEqual(['n3', 'n2', 'n1']);
    await client.tic();
    expect(mutations().map((r) => r.corps?.op_uuid)).toEqual(['o1', 'o2', 'o3']);
    expect(lireFileAttente(local)).toEqual([]);
    expect(client.etat.enAttente).toBe(0);
    expect(requetes.at(-1)?.chemin).toBe('/api/wifi/snapshot');
  });

  it('stops at a network failure, keeping the failed change and the later ones', async () => {
    const { client, local, mutations, requetes } = preparer({ file: trois, mutation: (_r, rang) => (rang === 1 ? 'reseau' : json(200, { ok: true })) });
    await client.reprendreSession();
    const lectures = requetes.length;
    await client.viderFileAttente();
    expect(mutations().map((r) => r.corps?.op_uuid)).toEqual(['o1', 'o2']);
    expect(lireFileAttente(local).map((c) => c.op_uuid)).toEqual(['o2', 'o3']);
    expect(client.etat).toMatchObject({ enLigne: false, enAttente: 2 });
    expect(requetes.length).toBe(lectures + 2); // no refresh after a failure
  });

  it('a 409 becomes a deferred conflict and leaves the queue; refusals leave it too and are told', async () => {
    const { client, local, conflits } = preparer({
      file: trois,
      mutation: (_r, rang) =>
        [
          json(409, { ok: false, conflit: true, current: vente('n1', { version_enregistrement: 5 }) }),
          json(403, { ok: false, erreur: 'Rôle Opérateur : suppression réservée au Gestionnaire ou au Propriétaire.' }),
          json(400, { ok: false, erreur: 'Paramètres de mutation incomplets (table/op_uuid).' }),
        ][rang],
    });
    await client.reprendreSession();
    await client.viderFileAttente();
    expect(lireFileAttente(local)).toEqual([]);
    expect(conflits.liste).toEqual([{ id: 'n1', table: 'ventes_comptoir', local: vente('n1'), distant: vente('n1', { version_enregistrement: 5 }), source: 'wifi', compte_id: 'c1' }]);
    expect(client.etat.refusFile).toBe(
      "2 opération(s) en attente refusée(s) par l'appareil maître : Rôle Opérateur : suppression réservée au Gestionnaire ou au Propriétaire. ; Paramètres de mutation incomplets (table/op_uuid).",
    );
    // The conflict survives a reload of the page.
    const rechargee = new ListeConflits(depotConflitsLocal(local));
    await rechargee.charger();
    expect(rechargee.liste).toEqual(conflits.liste);
  });

  it('a queued change the server refuses is kept in the list of refused changes, readable, and sent again on retry', async () => {
    const refus = json(400, { ok: false, erreur: 'Le champ « Quantité » doit être un nombre entier.' });
    let accepter = false;
    const { client, local, mutations } = preparer({ file: [upsert('o1', vente('n1'))], mutation: () => (accepter ? json(200, { ok: true, revision: 5 }) : refus) });
    await client.reprendreSession();
    await client.viderFileAttente();
    expect(lireFileAttente(local)).toEqual([]);
    const attendu = [{ changement: upsert('o1', vente('n1')), erreur: 'Le champ « Quantité » doit être un nombre entier.', refuse_le: '2026-11-28T10:00:00.000Z' }];
    expect(lireRefus(local)).toMatchObject(attendu);
    expect(client.etat.refus).toMatchObject(attendu);
    // Retried (the cause fixed on the main device): back in the queue, sent, out of the list.
    accepter = true;
    await client.reessayerRefus('o1');
    expect(mutations()).toHaveLength(2);
    expect(lireRefus(local)).toEqual([]);
    expect(lireFileAttente(local)).toEqual([]);
  });

  it('a refused change stays queued while the list of refused changes cannot be stored', async () => {
    const plein = new StockageMemoire();
    ecrireFileAttente([upsert('o1', vente('n1'))], plein);
    const ecrire = plein.setItem.bind(plein);
    plein.setItem = (cle: string, valeur: string) => {
      if (cle === CLE_REFUS) throw new Error('QuotaExceededError');
      ecrire(cle, valeur);
    };
    const { client } = preparer({ stockageLocal: plein, mutation: () => json(400, { ok: false, erreur: 'Refusé.' }) });
    await client.reprendreSession();
    await client.viderFileAttente();
    expect(lireFileAttente(plein).map((c) => c.op_uuid)).toEqual(['o1']);
  });

  it('revocation while sending ends the session and keeps the whole queue for the next one', async () => {
    const { client, local } = preparer({ file: trois, mutation: (_r, rang) => (rang === 0 ? json(200, { ok: true }) : json(401, { ok: false, erreur: 'Session révoquée par le Propriétaire.' })) });
    await client.reprendreSession();
    await client.viderFileAttente();
    expect(client.etat).toMatchObject({ jeton: '', compte: null, message: 'Session révoquée par le Propriétaire.' });
    expect(lireFileAttente(local).map((c) => c.op_uuid)).toEqual(['o1', 'o2', 'o3']);
  });

  it('keeps a change queued while the flush runs', async () => {
    const local = new StockageMemoire();
    const { client } = preparer({
      file: [trois[0]],
      stockageLocal: local,
      mutation: (r) => {
        if (r.corps?.op_uuid === 'o1') ecrireFileAttente([...lireFileAttente(local), upsert('tard', vente('t'))], local);
        return json(200, { ok: true });
      },
    });
    await client.reprendreSession();
    await client.viderFileAttente();
    expect(lireFileAttente(local).map((c) => c.op_uuid)).toEqual(['tard']);
    expect((client.etat.tables.ventes_comptoir as Fiche[]).map((f) => f.id)).toEqual(['t']);
  });
});

describe('changerAcces', () => {
  function client(reponse: Reponse) {
    const session = new StockageMemoire();
    ecrireJeton(JETON, session);
    const serveur = fetchScripte((r) => {
      if (r.chemin === '/api/wifi/snapshot') return json(200, { ok: true, revision: 3, compte: COMPTE, tables: {}, tombstones: [] });
      if (r.chemin.startsWith('/api/wifi/salt')) return json(200, { ok: true, sel_hex: '00'.repeat(16), a_mot_de_passe: true });
      return reponse;
    });
    const c = new ClientCollaborateur({ fetch: serveur.fetch, stockageSession: session, stockageLocal: new StockageMemoire(), hacher: async () => 'ab'.repeat(32) });
    return { c, session, requetes: serveur.requetes };
  }
  const saisie = { pinActuel: '111111', motDePasseActuel: 'perso-1', nouveauPin: '222222' };

  it('asks in the name of the signed-in account and adopts the answer', async () => {
    const { c, requetes } = client(json(200, { ok: true, compte: { ...COMPTE, nom_complet: 'Awa N.' } }));
    expect(await c.changerAcces(saisie)).toMatchObject({ ok: false, erreur: 'Session Wi-Fi non active.' });
    await c.reprendreSession();
    expect(await c.changerAcces(saisie)).toMatchObject({ ok: true });
    expect(requetes.find((r) => r.chemin.startsWith('/api/wifi/salt'))?.chemin).toBe('/api/wifi/salt?identifiant=caisse2');
    expect(requetes.find((r) => r.chemin === '/api/wifi/changer-acces')).toMatchObject({ scellee: true });
    expect(c.etat.compte).toMatchObject({ nom_complet: 'Awa N.' });
  });

  it('ends the session when the server refuses it, and keeps it on a wrong current PIN', async () => {
    const faux = client(json(403, { ok: false, erreur: 'Code PIN actuel incorrect.' }));
    await faux.c.reprendreSession();
    expect(await faux.c.changerAcces(saisie)).toEqual({ ok: false, erreur: 'Code PIN actuel incorrect.' });
    expect(faux.c.etat.jeton).toBe(JETON);

    const fermee = client(json(401, { ok: false, erreur: 'Session révoquée par le Propriétaire.' }));
    await fermee.c.reprendreSession();
    expect(await fermee.c.changerAcces(saisie)).toMatchObject({ ok: false, revoque: true });
    expect(fermee.c.etat).toMatchObject({ jeton: '', compte: null, message: 'Session révoquée par le Propriétaire.' });
    expect(lireJeton(fermee.session)).toBe('');
  });
});
