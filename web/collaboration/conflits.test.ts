import { describe, expect, it } from 'vitest';
import { ouvrirStoreDeTest } from '../engine/baseDeTest';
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
import { resoudreConflit } from './resolution';
import { fetchScripte, json, StockageMemoire, type Reponse } from './serveurDeTest';
import { ecrireFileAttente, ecrireJeton, lireFileAttente, type ChangementWifi } from './stockageCollaborateur';

const JETON = 'ab'.repeat(32);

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

  const ailleurs: ChangementWifi = { op_uuid: 'q2', type: 'upsert', table: 'ventes_comptoir', record: { id: 'autre' }, cree_le: '' };
  const meme: ChangementWifi = { op_uuid: 'q1', type: 'upsert', table: 'ventes_comptoir', record: { id: 'v-0123456789abcdef' }, cree_le: '' };

  it('Wi-Fi, keep mine: local v3 sent with force above the server v5; the record leaves the queue; refresh', async () => {
    const { client, conflits, local, requetes, lectures } = telephone(() => json(200, { ok: true, record: {}, revision: 8 }), [meme, ailleurs]);
    const c = conflitVente({ nom_client: 'Mien', version_enregistrement: 3 }, { nom_client: 'Serveur', version_enregistrement: 5 });
    await conflits.ajouter([c]);
    expect(await resoudreConflit(c, 'local', { conflits, client })).toEqual({ ok: true });
    const envoi = requetes.find((r) => r.chemin === '/api/wifi/mutate');
    expect(envoi?.corps).toEqual({
      op_uuid: 'op-neuf',
      type: 'upsert',
      table: 'ventes_comptoir',
      record: c.local,
      base_version: 5,
      cree_le: '2026-11-28T10:00:00.000Z',
      force: true,
    });
    expect(lireFileAttente(local)).toEqual([ailleurs]);
    expect(lectures()).toBe(1);
    expect(conflits.liste).toEqual([]);
  });

  it('Wi-Fi, take theirs: nothing sent, the queue cleared of the record, refresh', async () => {
    const { client, conflits, local, requetes, lectures } = telephone(() => json(200, { ok: true }), [meme, ailleurs]);
    const c = conflitVente({ nom_client: 'Mien' }, { nom_client: 'Serveur' });
    await conflits.ajouter([c]);
    expect(await resoudreConflit(c, 'distant', { conflits, client })).toEqual({ ok: true });
    expect(requetes.filter((r) => r.chemin === '/api/wifi/mutate')).toEqual([]);
    expect(lireFileAttente(local)).toEqual([ailleurs]);
    expect(lectures()).toBe(1);
    expect(conflits.liste).toEqual([]);
  });

  it('Wi-Fi, keep mine without network: nothing changes, the conflict stays first', async () => {
    const { client, conflits, local } = telephone(() => 'reseau', [meme]);
    const c = conflitVente({ nom_client: 'Mien' }, { nom_client: 'Serveur' });
    await conflits.ajouter([c]);
    expect((await resoudreConflit(c, 'local', { conflits, client })).ok).toBe(false);
    expect(conflits.liste).toEqual([c]);
    expect(lireFileAttente(local)).toEqual([meme]);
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

  it('a Wi-Fi conflict on the main device (no session) is written locally, by "proprietaire" by default', async () => {
    const t = await ouvrirStoreDeTest();
    const conflits = new ListeConflits(null);
    const c = conflitVente({ nom_client: 'Mien', version_enregistrement: 3 }, { nom_client: 'Serveur', version_enregistrement: 5 });
    await conflits.ajouter([c]);
    expect((await resoudreConflit(c, 'local', { conflits, store: t.store })).ok).toBe(true);
    expect(await t.store.lireFiche('ventes_comptoir', c.id)).toMatchObject({ nom_client: 'Mien', version_enregistrement: 6 });
    expect((await t.store.lireJournalRecent(1))[0]).toMatchObject({ utilisateur: 'proprietaire', details: 'version=6' });
  });
});
