import { describe, expect, it } from 'vitest';
import { ouvrirStoreDeTest } from '../engine/baseDeTest';
import type { Valeur } from '../engine';
import { ClientCollaborateur } from './clientCollaborateur';
import {
  depotConflitsLocal,
  depotConflitsMeta,
  lignesComparaison,
  ListeConflits,
  texteConflitsEnAttente,
  titreConflits,
  type ConflitSynchronisation,
} from './conflits';
import { MESSAGE_CONFLIT_ACTUALISE, resoudreConflit } from './resolution';
import { fetchScripte, jetonDeTest, json, StockageMemoire, type Reponse } from './serveurDeTest';
import { ecrireFileAttente, ecrireJeton, lireFileAttente, type ChangementWifi } from './stockageCollaborateur';

const JETON = jetonDeTest('ab');

const conflitVente = (local: Record<string, unknown>, distant: Record<string, unknown>, source: 'wifi' | 'paquet' = 'wifi'): ConflitSynchronisation => ({
  table: 'ventes_comptoir',
  id: 'v-0123456789abcdef',
  local: { id: 'v-0123456789abcdef', ...local },
  distant: { id: 'v-0123456789abcdef', ...distant },
  source,
});

describe('comparaison', () => {
  it('one row per key, local order first, ignored keys left out, "—" for missing, differences highlighted', () => {
    const c = conflitVente(
      { nom_client: 'Mme Okemba', quantite: 2, prescripteur: null, op_uuid: 'a', modifie_le: 'x', version_enregistrement: 3, est_formation: false },
      { quantite: 3, nom_client: 'Mme Okemba', champ_inconnu: true, op_uuid: 'b', modifie_le: 'y', version_enregistrement: 5, cree_le: 'z', est_exemple: true },
    );
    expect(lignesComparaison(c)).toEqual([
      { cle: 'nom_client', libelle: 'Patient / Client', local: 'Mme Okemba', distant: 'Mme Okemba', differe: false },
      { cle: 'quantite', libelle: 'Quantité', local: '2', distant: '3', differe: true },
      { cle: 'prescripteur', libelle: 'Médecin / Conseil', local: '—', distant: '—', differe: false },
      { cle: 'champ_inconnu', libelle: 'champ_inconnu', local: '—', distant: 'true', differe: true },
    ]);
  });

  it('bookkeeping-only differences give no highlighted row', () => {
    const c = conflitVente({ nom_client: 'A', modifie_le: '1', op_uuid: 'x' }, { nom_client: 'A', modifie_le: '2', op_uuid: 'y' });
    expect(lignesComparaison(c).filter((l) => l.differe)).toEqual([]);
  });

  it('counts in the title and the waiting text', () => {
    expect(titreConflits(2)).toBe('Conflit de synchronisation (2 restants)');
    expect(titreConflits(1)).toBe('Conflit de synchronisation (1 restant)');
    expect(texteConflitsEnAttente(3)).toBe('3 conflit(s) à arbitrer');
  });
});

describe('conflits gardés', () => {
  it('survive a reload on a phone (local storage) and on the main device (meta)', async () => {
    const a = conflitVente({ nom_client: 'A' }, { nom_client: 'B' });
    const b = { ...conflitVente({ nom_client: 'C' }, { nom_client: 'D' }, 'paquet'), id: 'autre' };

    const stockage = new StockageMemoire();
    const telephone = new ListeConflits(depotConflitsLocal(stockage));
    await telephone.ajouter([a, b]);
    await telephone.retirer(telephone.liste[0]);
    const rechargee = new ListeConflits(depotConflitsLocal(stockage));
    await rechargee.charger();
    expect(rechargee.liste).toEqual([b]);

    const { store } = await ouvrirStoreDeTest();
    await new ListeConflits(depotConflitsMeta(store)).ajouter([a, b]);
    const principal = new ListeConflits(depotConflitsMeta(store));
    await principal.charger();
    expect(principal.liste).toEqual([a, b]);
  });
});

describe('resoudreConflit', () => {
  function telephone(mutation: () => Reponse, file: ChangementWifi[] = []) {
    const session = new StockageMemoire();
    const local = new StockageMemoire();
    ecrireJeton(JETON, session);
    ecrireFileAttente(file, local);
    let snapshot = 0;
    const serveur = fetchScripte((r) => {
      if (r.chemin === '/api/wifi/mutate') return mutation();
      snapshot++;
      return json(200, { ok: true, compte: { identifiant: 'caisse2' }, tables: {} });
    });
    const conflits = new ListeConflits(depotConflitsLocal(local));
    const client = new ClientCollaborateur({
      fetch: serveur.fetch,
      stockageSession: session,
      stockageLocal: local,
      conflits,
      uuid: () => 'op-neuf',
      horloge: () => new Date('2026-11-28T10:00:00.000Z'),
    });
    return { client, conflits, local, requetes: serveur.requetes, lectures: () => snapshot };
  }

  const ID = 'v-0123456789abcdef';
  const ailleurs: ChangementWifi = { op_uuid: 'q2', type: 'upsert', table: 'ventes_comptoir', record: { id: 'autre' }, cree_le: '' };
  // The change that met the conflict (still queued, e.g. a flush interrupted) and a later edit based on it.
  const meme: ChangementWifi = { op_uuid: 'q1', type: 'upsert', table: 'ventes_comptoir', record: { id: ID, op_uuid: 'q1' }, cree_le: '' };
  const suivante: ChangementWifi = { op_uuid: 'q3', type: 'upsert', table: 'ventes_comptoir', record: { id: ID, op_uuid: 'q3' }, base_op_uuid: 'q1', cree_le: '' };
  const MIEN = { nom_client: 'Mien', version_enregistrement: 3, op_uuid: 'q1' };
  const SERVEUR = { nom_client: 'Serveur', version_enregistrement: 5, op_uuid: 'S5' };
  const PLUS_RECENT = { id: ID, nom_client: 'Encore autre', version_enregistrement: 6, op_uuid: 'S6' };

  // Settling a Wi-Fi conflict while a session runs: what is sent, what the dialog hears,
  // and what stays of the conflict and of the queue.
  it.each<[string, 'local' | 'distant', Record<string, unknown>, Reponse, object | null, boolean, string, ChangementWifi[]]>([
    // name, choice, distant side, server answer, body sent, conflict kept, message, queue after
    ['keep mine: sent with its own identity, based on the distant shown', 'local', SERVEUR, json(200, { ok: true, record: {}, revision: 8 }),
      { op_uuid: 'q1', type: 'upsert', table: 'ventes_comptoir', record: { id: ID, ...MIEN }, base_op_uuid: 'S5', cree_le: '2026-11-28T10:00:00.000Z', force: true }, false, '', [suivante, ailleurs]],
    ['take theirs: nothing sent; later edits stay queued', 'distant', SERVEUR, json(200, { ok: true }), null, false, '', [suivante, ailleurs]],
    ['keep mine on a record deleted since: brought back, with no base', 'local', { id: ID }, json(200, { ok: true, record: {} }),
      { op_uuid: 'q1', type: 'upsert', table: 'ventes_comptoir', record: { id: ID, ...MIEN }, cree_le: '2026-11-28T10:00:00.000Z', force: true }, false, '', [suivante, ailleurs]],
    ['keep mine on a revoked session: the conflict stays', 'local', SERVEUR, json(401, { ok: false, erreur: 'Session révoquée par le Propriétaire.' }),
      {}, true, 'Session révoquée par le Propriétaire.', [meme, suivante, ailleurs]],
    ['keep mine after the distant changed again: the dialog shows the newer one', 'local', SERVEUR,
      json(409, { ok: false, conflit: true, erreur: 'Conflit de version : cette fiche a été modifiée ailleurs.', current: PLUS_RECENT }),
      {}, true, 'Cette fiche a encore été modifiée ailleurs : comparez la nouvelle version distante et choisissez à nouveau.', [meme, suivante, ailleurs]],
    ['keep mine refused for the role: the conflict stays', 'local', SERVEUR, json(403, { ok: false, erreur: 'Rôle Lecteur : accès strictement en lecture seule.' }),
      {}, true, 'Rôle Lecteur : accès strictement en lecture seule.', [meme, suivante, ailleurs]],
    ['keep mine without network: the conflict stays', 'local', SERVEUR, 'reseau', {}, true, 'Hors ligne : opération mise en attente de synchronisation.', [meme, suivante, ailleurs]],
  ])('Wi-Fi, %s', async (_nom, choix, distant, reponse, corps, garde, message, fileApres) => {
    const { client, conflits, local, requetes } = telephone(() => reponse, [meme, suivante, ailleurs]);
    const c = conflitVente(MIEN, distant);
    c.distant = distant.id ? distant : { id: ID, ...distant };
    await conflits.ajouter([c]);
    const r = await resoudreConflit(c, choix, { conflits, client });
    expect(r.ok).toBe(!garde);
    if (garde) expect(r.message).toBe(message);
    const envois = requetes.filter((q) => q.chemin === '/api/wifi/mutate');
    if (corps === null) expect(envois).toEqual([]);
    else if (Object.keys(corps).length > 0) expect(envois[0]?.corps).toEqual(corps);
    expect(lireFileAttente(local)).toEqual(fileApres);
    if (!garde) expect(conflits.liste).toEqual([]);
    else if (reponse !== 'reseau' && (reponse as Response).status === 409) expect(conflits.liste).toEqual([{ ...c, distant: PLUS_RECENT }]);
    else expect(conflits.liste).toEqual([c]);
  });

  // A delete that met a record changed since: the local side is the deletion.
  const suppression: ChangementWifi = { op_uuid: 'd1', type: 'delete', table: 'ventes_comptoir', id: ID, base_op_uuid: 'S4', cree_le: '' };
  it.each<[string, 'local' | 'distant', Reponse, object | null, boolean, ChangementWifi[]]>([
    // name, choice, server answer, body sent, conflict kept, queue after
    ['keep my deletion: a delete based on the distant version shown', 'local', json(200, { ok: true, revision: 9 }),
      { op_uuid: 'op-neuf', type: 'delete', table: 'ventes_comptoir', id: ID, base_op_uuid: 'S5', cree_le: '2026-11-28T10:00:00.000Z', force: true }, false, [ailleurs]],
    ['take theirs: nothing sent, the delete leaves the queue', 'distant', json(200, { ok: true }), null, false, [ailleurs]],
    ['keep my deletion after the distant changed again: the dialog shows the newer one', 'local',
      json(409, { ok: false, conflit: true, erreur: 'Conflit de version.', current: PLUS_RECENT }), {}, true, [suppression, ailleurs]],
  ])('Wi-Fi delete, %s', async (_nom, choix, reponse, corps, garde, fileApres) => {
    const { client, conflits, local, requetes } = telephone(() => reponse, [suppression, ailleurs]);
    const c: ConflitSynchronisation = { table: 'ventes_comptoir', id: ID, local: { id: ID, op_uuid: 'd1' }, distant: { id: ID, ...SERVEUR }, source: 'wifi', suppression: 'local' };
    await conflits.ajouter([c]);
    const r = await resoudreConflit(c, choix, { conflits, client });
    expect(r.ok).toBe(!garde);
    const envois = requetes.filter((q) => q.chemin === '/api/wifi/mutate');
    if (corps === null) expect(envois).toEqual([]);
    else if (Object.keys(corps).length > 0) expect(envois[0]?.corps).toEqual(corps);
    expect(lireFileAttente(local)).toEqual(fileApres);
    expect(conflits.liste).toEqual(garde ? [{ ...c, distant: PLUS_RECENT }] : []);
  });

  it('a conflict met by another person of a shared device waits for its author', async () => {
    const { client, conflits, requetes } = telephone(() => json(200, { ok: true }), [meme]);
    const c = { ...conflitVente(MIEN, SERVEUR), compte_id: 'autre-compte' };
    await conflits.ajouter([c]);
    const r = await resoudreConflit(c, 'local', { conflits, client });
    expect(r.ok).toBe(false);
    expect(requetes.filter((q) => q.chemin === '/api/wifi/mutate')).toEqual([]);
    expect(conflits.liste).toEqual([c]);
  });

  it('Wi-Fi on a phone whose session ended: kept for later, nothing written', async () => {
    const conflits = new ListeConflits(depotConflitsLocal(new StockageMemoire()));
    const c = conflitVente({ nom_client: 'Mien' }, { nom_client: 'Serveur' });
    await conflits.ajouter([c]);
    const client = new ClientCollaborateur({ stockageSession: new StockageMemoire(), stockageLocal: new StockageMemoire() });
    const r = await resoudreConflit(c, 'local', { conflits, client, store: null });
    expect(r.ok).toBe(false);
    expect(conflits.liste).toEqual([c]);
  });

  it.each([
    ['local', 'Mien', 'CONFLIT_RESOLU_LOCAL', 'version locale conservée'],
    ['distant', 'Paquet', 'CONFLIT_RESOLU_DISTANT', 'version distante appliquée'],
  ] as const)('package, %s, both at v4: local v5 written directly and journaled', async (choix, nom, action, libelle) => {
    const t = await ouvrirStoreDeTest('2026-11-28T11:00:00.000Z');
    const conflits = new ListeConflits(depotConflitsMeta(t.store));
    // The local side is the record as this device stores it.
    await t.store.enregistrerFiche('ventes_comptoir', { id: 'v-0123456789abcdef', nom_client: 'Mien', op_uuid: 'a' }, 'Patron');
    const c = conflitVente(
      { nom_client: 'Mien', version_enregistrement: 4, op_uuid: 'a', cree_le: '2026-11-01T08:00:00.000Z' },
      { nom_client: 'Paquet', version_enregistrement: 4, op_uuid: 'b', cree_le: '2026-11-01T08:00:00.000Z' },
      'paquet',
    );
    await conflits.ajouter([c]);
    const r = await resoudreConflit(c, choix, {
      conflits,
      store: t.store,
      identifiant: 'Patron',
      uuid: () => 'op-arbitrage',
      horloge: () => new Date('2026-11-28T11:00:00.000Z'),
    });
    expect(r).toEqual({ ok: true, message: `Conflit résolu sur v-01234567 (${libelle}).` });
    expect(await t.store.lireFiche('ventes_comptoir', c.id)).toMatchObject({
      id: c.id,
      nom_client: nom,
      version_enregistrement: 5,
      op_uuid: 'op-arbitrage',
      // Based on the package's change: the other device then sees it as its descendant.
      op_uuid_base: 'b',
      modifie_le: '2026-11-28T11:00:00.000Z',
    });
    const [entree] = await t.store.lireJournalRecent(1);
    expect(entree).toMatchObject({ utilisateur: 'Patron', action, cible: `ventes_comptoir:${c.id}`, details: 'version=5' });
    expect((await t.store.verifierJournal()).intact).toBe(true);
    expect(conflits.liste).toEqual([]);
    const rouverte = new ListeConflits(depotConflitsMeta(t.store));
    await rouverte.charger();
    expect(rouverte.liste).toEqual([]);
  });

  // On the main device, a side that is a deletion deletes the record when chosen, and
  // never writes the bare id that stands for it.
  it.each<[string, 'local' | 'distant', 'local' | 'distant', boolean, string]>([
    // name, deleting side, choice, record left, journal action
    ["the phone's delete chosen: the record is deleted", 'distant', 'distant', false, 'CONFLIT_RESOLU_DISTANT'],
    ["the owner's record kept over the phone's delete", 'distant', 'local', true, 'CONFLIT_RESOLU_LOCAL'],
    ["the owner's deletion kept over the phone's edit", 'local', 'local', false, 'CONFLIT_RESOLU_LOCAL'],
    ["the phone's edit chosen over the owner's deletion: brought back", 'local', 'distant', true, 'CONFLIT_RESOLU_DISTANT'],
  ])('main device, deletion against edit: %s', async (_nom, cote, choix, reste, action) => {
    const t = await ouvrirStoreDeTest();
    const ID = 'v-0123456789abcdef';
    await t.store.enregistrerFiche('ventes_comptoir', { id: ID, nom_client: 'Fiche', op_uuid: 'A' }, 'Patron');
    const stockee = (await t.store.lireFiche<Record<string, unknown>>('ventes_comptoir', ID)) as Record<string, unknown>;
    if (cote === 'local') await t.store.supprimerFiches('ventes_comptoir', [ID], 'Patron');
    const fiche = cote === 'local' ? { ...stockee, nom_client: 'Téléphone', op_uuid: 'P' } : stockee;
    const c: ConflitSynchronisation = {
      table: 'ventes_comptoir',
      id: ID,
      local: cote === 'local' ? { id: ID } : fiche,
      distant: cote === 'distant' ? { id: ID } : fiche,
      source: 'wifi',
      suppression: cote,
    };
    const conflits = new ListeConflits(null);
    await conflits.ajouter([c]);
    const r = await resoudreConflit(c, choix, { conflits, store: t.store, identifiant: 'Patron' });
    expect(r).toMatchObject({ ok: true });
    const apres = await t.store.lireFiche<Record<string, unknown>>('ventes_comptoir', ID);
    if (reste) expect(apres).toMatchObject({ nom_client: choix === 'distant' ? 'Téléphone' : 'Fiche' });
    else expect(apres).toBeUndefined();
    expect((await t.store.lireTombstones()).some((x) => x.id === ID)).toBe(!reste);
    expect((await t.store.lireJournalRecent(1))[0]).toMatchObject({ utilisateur: 'Patron', action });
    expect(conflits.liste).toEqual([]);
  });

  it('a Wi-Fi conflict on the main device (no session) is written locally, by "proprietaire" by default', async () => {
    const t = await ouvrirStoreDeTest();
    const conflits = new ListeConflits(null);
    await t.store.enregistrerFiche('ventes_comptoir', { id: 'v-0123456789abcdef', nom_client: 'Mien', op_uuid: 'm' }, 'Patron');
    const c = conflitVente({ nom_client: 'Mien', version_enregistrement: 3, op_uuid: 'm' }, { nom_client: 'Serveur', version_enregistrement: 5 });
    await conflits.ajouter([c]);
    expect((await resoudreConflit(c, 'local', { conflits, store: t.store })).ok).toBe(true);
    expect(await t.store.lireFiche('ventes_comptoir', c.id)).toMatchObject({ nom_client: 'Mien', version_enregistrement: 6 });
    expect((await t.store.lireJournalRecent(1))[0]).toMatchObject({ utilisateur: 'proprietaire', details: 'version=6' });
  });

  // The owner and a phone edit a sale at once (a conflict); the phone, now seeing the owner's
  // version, edits again (accepted); the owner settles the first conflict afterwards.
  it.each<[string, 'local' | 'distant', 'local' | 'distant' | undefined]>([
    ['keeping the owner’s side', 'local', undefined],
    ['keeping the phone’s first side', 'distant', undefined],
    ['keeping the phone’s deletion', 'distant', 'distant'],
  ])('an old conflict settled after a newer change (%s): nothing overwritten, the conflict shows the record as it is now', async (_nom, choix, suppression) => {
    const t = await ouvrirStoreDeTest();
    const ID = 'v-0123456789abcdef';
    await t.store.enregistrerFiche('ventes_comptoir', { id: ID, nom_client: 'Patron', op_uuid: 'S1' }, 'Patron');
    const stockee = (await t.store.lireFiche<Record<string, unknown>>('ventes_comptoir', ID)) as Record<string, unknown>;
    const c: ConflitSynchronisation = {
      table: 'ventes_comptoir',
      id: ID,
      local: stockee,
      distant: suppression ? { id: ID } : { ...stockee, nom_client: 'Téléphone 1', op_uuid: 'P1' },
      source: 'wifi',
      ...(suppression ? { suppression } : {}),
    };
    const conflits = new ListeConflits(null);
    await conflits.ajouter([c]);
    // The phone's second edit, applied over the owner's version.
    await t.store.ecrireFiche('ventes_comptoir', { valeurs: { ...stockee, nom_client: 'Téléphone 2', op_uuid: 'P2' }, lu: { version: 1, op_uuid: 'S1' } }, { utilisateur: 'caisse2' });
    const r = await resoudreConflit(c, choix, { conflits, store: t.store, identifiant: 'Patron' });
    expect(r).toEqual({ ok: false, message: MESSAGE_CONFLIT_ACTUALISE });
    expect(await t.store.lireFiche('ventes_comptoir', ID)).toMatchObject({ nom_client: 'Téléphone 2', op_uuid: 'P2' });
    expect(conflits.liste).toHaveLength(1);
    expect(conflits.liste[0].local).toMatchObject({ nom_client: 'Téléphone 2', op_uuid: 'P2' });
    // Settled again over what it now shows: written.
    expect((await resoudreConflit(conflits.liste[0], 'local', { conflits, store: t.store, identifiant: 'Patron' })).ok).toBe(true);
    expect(conflits.liste).toEqual([]);
  });

  it('two conflicts added at once to a list not read yet: both kept, with those stored before', async () => {
    const t = await ouvrirStoreDeTest();
    const avant = conflitVente({ nom_client: 'Avant' }, { nom_client: 'x' });
    await new ListeConflits(depotConflitsMeta(t.store)).ajouter([avant]);
    const liste = new ListeConflits(depotConflitsMeta(t.store));
    const a = { ...conflitVente({ nom_client: 'A' }, { nom_client: 'x' }), id: 'a' };
    const b = { ...conflitVente({ nom_client: 'B' }, { nom_client: 'x' }), id: 'b' };
    await Promise.all([liste.ajouter([a]), liste.charger(), liste.ajouter([b])]);
    expect(liste.liste.map((c) => c.id)).toEqual([avant.id, 'a', 'b']);
    const relue = new ListeConflits(depotConflitsMeta(t.store));
    await relue.charger();
    expect(relue.liste.map((c) => c.id)).toEqual([avant.id, 'a', 'b']);
  });

  it('a lot conflict settled over a sale’s stock movement keeps the boxes the sale took', async () => {
    const t = await ouvrirStoreDeTest();
    await t.store.enregistrerFiche('stock_medicaments', { id: 'lot', code_produit: 'MED-1', numero_lot: 'A', date_peremption: '31/12/2030', quantite_stock: 5, prix_unitaire: 1000 }, 'Patron');
    await t.store.reglerVentesDeduisentStock(true, 'Patron');
    const lue = (await t.store.lireFiche<Record<string, unknown>>('stock_medicaments', 'lot')) as Record<string, unknown>;
    // A sale here takes 2 boxes while a phone corrects the price of the lot it read.
    await t.store.ecrireFiche('ventes_comptoir', { valeurs: { id: 'v', code_produit: 'MED-1', quantite: 2, prix_unitaire: 1000, statut: 'Encaissé' }, lu: null }, { utilisateur: 'Patron' });
    const proposee = { ...(lue as Record<string, Valeur>), prix_unitaire: 1200, op_uuid: 'P', version_enregistrement: Number(lue.version_enregistrement) + 1 };
    const issue = await t.store.ecrireFiche('stock_medicaments', { valeurs: proposee, lu: { version: Number(lue.version_enregistrement), op_uuid: String(lue.op_uuid) } }, { utilisateur: 'caisse2' });
    expect(issue.statut).toBe('conflit');
    if (issue.statut !== 'conflit' || !issue.stockee) return;
    const conflits = new ListeConflits(null);
    const c: ConflitSynchronisation = { table: 'stock_medicaments', id: 'lot', local: issue.stockee, distant: issue.proposee, source: 'wifi' };
    await conflits.ajouter([c]);
    expect((await resoudreConflit(c, 'distant', { conflits, store: t.store, identifiant: 'Patron' })).ok).toBe(true);
    expect(await t.store.lireFiche('stock_medicaments', 'lot')).toMatchObject({ prix_unitaire: 1200, quantite_stock: 3 });
    // The sale deleted afterwards gives back its 2 boxes once: 5, never 7.
    await t.store.supprimerFiches('ventes_comptoir', ['v'], 'Patron');
    expect(await t.store.lireFiche('stock_medicaments', 'lot')).toMatchObject({ quantite_stock: 5 });
  });
});
