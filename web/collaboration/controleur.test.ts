import { describe, expect, it, vi } from 'vitest';
import { ouvrirStoreDeTest } from '../engine/baseDeTest';
import type { Fiche } from '../engine';
import { modifierCompte } from '../access';
import { listeConflitsPrincipale } from './conflits';
import { MESSAGE_REFUS_NON_APPLICABLE, resoudreConflit } from './resolution';
import { MESSAGE_RETOUR_CONFLIT, MESSAGE_RETOUR_SUPPRESSION } from './retoursTelephones';
import { CLE_LOT_EN_ATTENTE, CLE_PARTAGE_ACTIF, CLE_REPRISE_AUTO, ControleurCollaboration, ECHECS_CYCLE_SIGNALES, texteEchecsCycle } from './controleur';
import { CLE_INVITATIONS, type Invitation } from './invitations';
import { PontDeTest } from './pontDeTest';
import type { ResultatMajSnapshot } from '../bridge/hostBridge';

const IDENTITE = { nom: 'TALMEO Verolan', version: '1.0.1', identifiantPaquet: 'com.talmeo.verolan' };
const T0 = Date.parse('2026-11-28T09:15:02.417Z');

const PROPRIETAIRE = {
  id: 'p1', identifiant: 'Patron', nom_affiche: 'Patron', nom_complet: 'Dr Mabiala', role: 'proprietaire',
  sel_hex: 'aa'.repeat(16), pin_hash_hex: 'bb'.repeat(32), actif: true, cree_le: '2026-11-01T08:00:00.000Z',
};
const COLLAB = {
  id: 'c1', identifiant: 'caisse2', nom_affiche: 'caisse2', nom_complet: 'Awa Nkounkou', role: 'gestionnaire',
  sel_hex: 'cc'.repeat(16), pin_hash_hex: 'dd'.repeat(32), mot_de_passe_hash_hex: 'ee'.repeat(32), actif: true,
  premier_acces: true, telephone_whatsapp: '+242 06 000 00 00', cree_le: '2026-11-02T08:00:00.000Z',
};

async function preparer(options: { partage?: boolean } = {}) {
  const t = await ouvrirStoreDeTest();
  const db = await t.brut();
  await db.put('comptes', PROPRIETAIRE);
  await db.put('comptes', COLLAB);
  db.close();
  const pont = new PontDeTest();
  let maintenant = T0;
  let prochain = 1;
  const c = new ControleurCollaboration({
    store: t.store,
    identite: IDENTITE,
    pont,
    fabrique: t.fabrique,
    maintenant: () => maintenant,
    aleatoire: (tab) => tab.fill(prochain++),
    origine: () => 'talmeo://app',
  });
  c.utilisateur = { identifiant: 'Patron', nom_complet: 'Dr Mabiala' };
  if (options.partage) await c.basculerPartageWifi();
  return { ...t, pont, c, avancer: (ms: number) => (maintenant += ms) };
}

/** The pulled changes still waiting in the stored batch. */
async function enAttente(store: { lireMeta<T>(cle: string): Promise<T | undefined> }): Promise<unknown[]> {
  return (await store.lireMeta<{ mutations: unknown[] } | null>(CLE_LOT_EN_ATTENTE))?.mutations ?? [];
}

const vente = (id: string, extra: Record<string, unknown> = {}) => ({ id, produit: `Produit ${id}`, montant: 1500, ...extra });

describe('construireSnapshot', () => {
  it('publishes the module records without training ones, the accounts with digests and the invitations with expire_le_ms', async () => {
    const { store, c } = await preparer();
    await store.enregistrerFiche('ventes_comptoir', vente('v1'), 'Patron');
    await store.enregistrerFiche('ventes_comptoir', vente('f1'), 'Patron', true);
    await store.ecrireMeta(CLE_INVITATIONS, [{ code: '000001', statut: 'active', expire_le: '2026-11-28T09:30:00.000Z' }]);
    const s = JSON.parse(await c.construireSnapshot());
    expect(Object.keys(s)).toEqual(['app_nom', 'app_version', 'identifiant_paquet', 'structure', 'comptes', 'invitations', 'tables', 'regles_champs', 'tombstones']);
    // The value rules the write command applies, for the server to apply them too.
    expect(s.regles_champs.stock_medicaments.quantite_stock).toEqual({ type: 'entier', libelle: 'Quantité boîtes' });
    expect(s.app_nom).toBe('TALMEO Verolan');
    expect(s.identifiant_paquet).toBe('com.talmeo.verolan');
    expect(Object.keys(s.tables)).toEqual(['stock_medicaments', 'ventes_comptoir', 'commandes_grossistes', 'suivi_patients', 'caisse_pharmacie'].filter((x) => x in s.tables));
    expect(Object.keys(s.tables)).toHaveLength(5);
    expect(s.tables.ventes_comptoir.map((f: Fiche) => f.id)).toEqual(['v1']);
    const collab = s.comptes.find((x: { id: string }) => x.id === 'c1');
    expect(collab.pin_hash_hex).toBe('dd'.repeat(32));
    expect(collab.mot_de_passe_hash_hex).toBe('ee'.repeat(32));
    expect(s.invitations[0].expire_le_ms).toBe(Date.parse('2026-11-28T09:30:00.000Z'));
    expect(s.structure.nomOrganisme).toBe('Mon Entreprise');
    expect(s.tombstones).toEqual([]);
  });

  it('reads a table again only when it changed, and follows upserts, deletes and training writes', async () => {
    const { store, c } = await preparer();
    await store.enregistrerFiche('ventes_comptoir', vente('v1'), 'Patron');
    await store.enregistrerFiche('stock_medicaments', { id: 's1', designation: 'Paracétamol' }, 'Patron');
    const lire = vi.spyOn(store, 'lireTable');
    const premier = await c.construireSnapshot();
    expect(lire).toHaveBeenCalledTimes(5);
    expect(await c.construireSnapshot()).toBe(premier);
    expect(lire).toHaveBeenCalledTimes(5);

    await store.enregistrerFiche('ventes_comptoir', vente('v1', { montant: 2000 }), 'Patron');
    await store.enregistrerFiche('ventes_comptoir', vente('v2'), 'Patron');
    await store.supprimerFiches('stock_medicaments', ['s1'], 'Patron');
    await store.enregistrerFiche('caisse_pharmacie', { id: 'k1' }, 'Patron', true);
    await store.ajouterJournal('Patron', 'MAJ_PARAMETRES', 'structure', 'x');
    const s = JSON.parse(await c.construireSnapshot());
    // Only the table with an unjournalled (training) write is read again: the deletion, journalled
    // by table, was reported with its ids by the engine.
    expect(lire.mock.calls.map((a) => a[0]).slice(5).sort()).toEqual(['caisse_pharmacie']);
    expect(s.tables.ventes_comptoir.map((f: Fiche) => [f.id, f.montant])).toEqual([['v1', 2000], ['v2', 1500]]);
    expect(s.tables.stock_medicaments).toEqual([]);
    expect(s.tables.caisse_pharmacie).toEqual([]);
    expect(s.tombstones.map((t: { id: string }) => t.id)).toEqual(['s1']);
  });
});

describe('changements tirés face aux décisions du propriétaire', () => {
  const base = (op: string, extra: Record<string, unknown> = {}) => ({ ...vente('R'), op_uuid: op, ...extra });
  // The main device holds R as written by `op_local`; a phone's change accepted by the
  // server arrives with the identity of the version it was based on.
  it.each<[string, Record<string, unknown>, string, number | null, number]>([
    // name, pulled change, R's op_uuid before, expected montant after (null: deleted), conflicts raised
    ['an edit based on the version held is applied', { type: 'upsert', op_uuid: 'p1', base_op_uuid: 'A', record: base('p1', { montant: 10 }) }, 'A', 10, 0],
    ['an edit based on a version the owner replaced since (unpublished) raises a conflict', { type: 'upsert', op_uuid: 'p1', base_op_uuid: 'A', record: base('p1', { montant: 10 }) }, 'B', 1500, 1],
    ['a creation meeting a record of the same id raises a conflict', { type: 'upsert', op_uuid: 'p1', base_op_uuid: '', record: base('p1', { montant: 10 }) }, 'A', 1500, 1],
    ['a delete of the version held deletes', { type: 'delete', op_uuid: 'd1', base_op_uuid: 'A', id: 'R' }, 'A', null, 0],
    ['a delete of a record the owner changed since keeps it and raises a conflict', { type: 'delete', op_uuid: 'd1', base_op_uuid: 'A', id: 'R' }, 'B', 1500, 1],
    ['a change from an older server based on the version held (base version and op_uuid_base)', { type: 'upsert', op_uuid: 'p1', base_version: 1, record: base('p1', { montant: 10, op_uuid_base: 'B' }) }, 'B', 10, 0],
  ])('%s', async (_nom, changement, opAvant, montant, conflits) => {
    const { store, pont, c } = await preparer({ partage: true });
    await store.enregistrerFiche('ventes_comptoir', base(opAvant), 'Patron');
    pont.file = [{ table: 'ventes_comptoir', utilisateur: 'caisse2', ...changement }];
    await c.cycleCollaboration();
    const r = await store.lireFiche<Fiche>('ventes_comptoir', 'R');
    if (montant === null) expect(r).toBeUndefined();
    else expect(r?.montant).toBe(montant);
    const liste = listeConflitsPrincipale(store);
    await liste.charger();
    expect(liste.liste).toHaveLength(conflits);
    // The phone's side: its record, or the bare id when it is a deletion.
    const distant = changement.type === 'delete' ? { distant: { id: 'R' }, suppression: 'distant' } : { distant: { montant: 10 } };
    if (conflits > 0) expect(liste.liste[0]).toMatchObject({ table: 'ventes_comptoir', id: 'R', local: { op_uuid: opAvant, montant: 1500 }, source: 'wifi', ...distant });
    expect(await enAttente(store)).toEqual([]);
  });

  it('an edit of a record the owner deleted since raises a conflict whose local side is the deletion', async () => {
    const { store, pont, c } = await preparer({ partage: true });
    await store.enregistrerFiche('ventes_comptoir', base('A'), 'Patron');
    await store.supprimerFiches('ventes_comptoir', ['R'], 'Patron');
    pont.file = [{ table: 'ventes_comptoir', utilisateur: 'caisse2', type: 'upsert', op_uuid: 'p1', base_op_uuid: 'A', record: base('p1', { montant: 10 }) }];
    await c.cycleCollaboration();
    expect(await store.lireFiche('ventes_comptoir', 'R')).toBeUndefined();
    const liste = listeConflitsPrincipale(store);
    await liste.charger();
    expect(liste.liste).toEqual([expect.objectContaining({ id: 'R', local: { id: 'R' }, distant: expect.objectContaining({ montant: 10 }), suppression: 'local' })]);
  });

  it('a stale delete taken back after an interruption is not listed twice', async () => {
    const { store, c } = await preparer({ partage: true });
    await store.enregistrerFiche('ventes_comptoir', base('B'), 'Patron');
    const suppression = { type: 'delete', table: 'ventes_comptoir', op_uuid: 'd1', base_op_uuid: 'A', id: 'R', utilisateur: 'caisse2' };
    // The conflict was raised, then the page stopped before the batch was stored without the change.
    const liste = listeConflitsPrincipale(store);
    await liste.ajouter([{ table: 'ventes_comptoir', id: 'R', local: (await store.lireFiche<Fiche>('ventes_comptoir', 'R'))!, distant: { id: 'R' }, source: 'wifi', suppression: 'distant' }]);
    await store.ecrireMeta(CLE_LOT_EN_ATTENTE, { mutations: [suppression], comptes_maj: null, invitations_maj: null });
    await c.cycleCollaboration();
    expect(liste.liste).toHaveLength(1);
    expect(await store.lireFiche<Fiche>('ventes_comptoir', 'R')).toMatchObject({ op_uuid: 'B' });
    expect(await enAttente(store)).toEqual([]);
  });

  it('a revocation made while a first access waits to be pulled stays: only the credentials are taken', async () => {
    const { store, pont, c, fabrique } = await preparer({ partage: true });
    await modifierCompte('c1', { actif: false }, fabrique);
    pont.comptesMaj = [{ id: 'c1', identifiant: 'caisse2', sel_hex: '11'.repeat(16), pin_hash_hex: '22'.repeat(32), premier_acces: false, actif: true, role: 'proprietaire' }];
    await c.cycleCollaboration();
    const c1 = (await store.lireComptes<typeof COLLAB>()).find((x) => x.id === 'c1');
    expect(c1).toMatchObject({ actif: false, role: 'gestionnaire', pin_hash_hex: '22'.repeat(32), premier_acces: false });
    const publie = pont.dernierPublie() as { comptes: { id: string; actif: boolean }[] };
    expect(publie.comptes.find((x) => x.id === 'c1')?.actif).toBe(false);
  });
});

describe('changements acceptés jusqu’à la base', () => {
  it('the stop runs a last cycle: what the phones sent up to then is applied', async () => {
    const { store, pont, c } = await preparer({ partage: true });
    pont.file = [{ type: 'upsert', table: 'ventes_comptoir', op_uuid: 'p1', base_op_uuid: '', record: { ...vente('n1'), op_uuid: 'p1' }, utilisateur: 'caisse2' }];
    const r = await c.basculerPartageWifi();
    expect(r.ok).toBe(true);
    expect(c.lireEtat().partage.actif).toBe(false);
    expect((await store.lireFiche<Fiche>('ventes_comptoir', 'n1'))?.op_uuid).toBe('p1');
  });

  // After a restart of the main device: [setting, sharing was on] -> sharing restarted, kept changes applied.
  it.each<[string, boolean | undefined, boolean, boolean]>([
    ['on by default, sharing was on: restarted', undefined, true, true],
    ['off, sharing was on: not restarted, kept changes applied anyway', false, true, false],
    ['on, sharing was off: not restarted, kept changes applied', true, false, false],
  ])('start-up, %s', async (_nom, reprise, etaitActif, redemarre) => {
    const { store, pont, c } = await preparer();
    if (reprise !== undefined) await store.ecrireMeta(CLE_REPRISE_AUTO, reprise);
    await store.ecrireMeta(CLE_PARTAGE_ACTIF, etaitActif);
    pont.file = [{ type: 'upsert', table: 'ventes_comptoir', op_uuid: 'p1', base_op_uuid: '', record: { ...vente('n1'), op_uuid: 'p1' }, utilisateur: 'caisse2' }];
    await c.lireEtatServeur();
    expect(c.lireEtat().partage.actif).toBe(redemarre);
    expect(c.lireEtat().repriseAuto).toBe(reprise !== false);
    if (redemarre) await c.cycleCollaboration();
    expect((await store.lireFiche<Fiche>('ventes_comptoir', 'n1'))?.op_uuid).toBe('p1');
  });

  it('cycles that keep failing are counted with their cause; a good cycle clears them', async () => {
    const { pont, c } = await preparer({ partage: true });
    const tirer = vi.spyOn(pont, 'tirerMutationsWifi').mockRejectedValue(new Error('QuotaExceededError'));
    for (let i = 0; i < ECHECS_CYCLE_SIGNALES; i++) await c.cycleCollaboration();
    expect(c.lireEtat()).toMatchObject({ echecsCycle: 3, erreurCycle: 'QuotaExceededError' });
    expect(texteEchecsCycle(3, 'QuotaExceededError')).toMatch(/^La synchronisation Wi-Fi échoue depuis 3 cycles : QuotaExceededError\./);
    tirer.mockRestore();
    await c.cycleCollaboration();
    expect(c.lireEtat()).toMatchObject({ echecsCycle: 0, erreurCycle: '' });
  });
});

describe('cycleCollaboration', () => {
  it('applies upserts and deletes in the collaborator name or "collab_wifi", takes back accounts and invitations, then publishes', async () => {
    const { store, pont, c } = await preparer({ partage: true });
    await store.enregistrerFiche('ventes_comptoir', vente('v9'), 'Patron');
    const donnees = vi.fn();
    const comptes = vi.fn();
    c.abonnes = { donneesAppliquees: donnees, comptesModifies: comptes };
    pont.file = [
      { type: 'upsert', table: 'ventes_comptoir', op_uuid: 'op-1', record: { ...vente('v1'), op_uuid: 'op-1', version_enregistrement: 1 }, utilisateur: 'caisse2' },
      { type: 'delete', table: 'ventes_comptoir', op_uuid: 'op-2', id: 'v9' },
      { type: 'upsert', table: 'comptes', op_uuid: 'op-3', record: { id: 'pirate', role: 'proprietaire' }, utilisateur: 'caisse2' },
      { type: 'autre', table: 'ventes_comptoir', op_uuid: 'op-4' },
    ];
    pont.comptesMaj = [{ ...COLLAB, sel_hex: '11'.repeat(16), pin_hash_hex: '22'.repeat(32), premier_acces: false }];
    // The server hands back only the statuses it set; an invitation created since stays.
    await store.ecrireMeta(CLE_INVITATIONS, [{ code: '000008', statut: 'active' }, { code: '000007', statut: 'active', expire_le_ms: T0 }]);
    pont.invitationsMaj = [{ code: '000007', statut: 'expiree' }];
    pont.sessions = [{ token: 't'.repeat(64), identifiant: 'caisse2', device_label: 'Tecno' }];
    const publiesAvant = pont.publies.length;
    await c.cycleCollaboration();

    const v1 = await store.lireFiche<Fiche>('ventes_comptoir', 'v1');
    expect(v1?.op_uuid).toBe('op-1');
    expect(await store.lireFiche('ventes_comptoir', 'v9')).toBeUndefined();
    const journal = await store.lireJournalRecent(10);
    expect(journal.find((e) => e.action === 'CREATION' && e.cible === 'ventes_comptoir:v1')?.utilisateur).toBe('caisse2');
    expect(journal.find((e) => e.action === 'SUPPRESSION_GROUPEE')?.utilisateur).toBe('collab_wifi');
    expect((await store.lireComptes()).map((x) => (x as { id: string }).id).sort()).toEqual(['c1', 'p1']);
    const c1 = (await store.lireComptes<typeof COLLAB>()).find((x) => x.id === 'c1');
    expect(c1?.premier_acces).toBe(false);
    expect(c1?.pin_hash_hex).toBe('22'.repeat(32));
    expect(await store.lireMeta(CLE_INVITATIONS)).toEqual([{ code: '000008', statut: 'active' }, { code: '000007', statut: 'expiree', expire_le_ms: T0 }]);
    expect(c.lireEtat().invitations[1].statut).toBe('expiree');
    expect(c.lireEtat().partage.sessions).toHaveLength(1);
    expect(donnees).toHaveBeenCalledTimes(1);
    expect(comptes).toHaveBeenCalledTimes(1);
    expect(pont.publies.length).toBe(publiesAvant + 1);
    const publie = pont.dernierPublie() as { tables: Record<string, Fiche[]>; comptes: { id: string; premier_acces?: boolean }[] };
    expect(publie.tables.ventes_comptoir.map((f) => [f.id, f.version_enregistrement])).toEqual([['v1', 1]]);
    expect(publie.comptes.find((x) => x.id === 'c1')?.premier_acces).toBe(false);
    expect(c.lireEtat().partage.revision).toBe(pont.revision);
    expect(await enAttente(store)).toEqual([]);

    // The same change pulled again (already stored op_uuid) changes nothing.
    pont.file = [{ type: 'upsert', table: 'ventes_comptoir', op_uuid: 'op-1', record: { ...vente('v1'), op_uuid: 'op-1' }, utilisateur: 'caisse2' }];
    await c.cycleCollaboration();
    expect((await store.lireFiche<Fiche>('ventes_comptoir', 'v1'))?.version_enregistrement).toBe(1);
  });

  it('moves stock for a phone sale when the main device applies it, and puts it back when the phone deletes it', async () => {
    const { store, pont, c } = await preparer({ partage: true });
    await store.enregistrerFiche('stock_medicaments', { id: 'lot1', code_produit: 'MED-1', date_peremption: '31/12/2027', quantite_stock: 2 }, 'Patron');
    await store.reglerVentesDeduisentStock(true, 'Patron');
    const record = { id: 'v1', code_produit: 'MED-1', quantite: 3, statut: 'Encaissé', op_uuid: 'op-1', version_enregistrement: 1 };
    pont.file = [{ type: 'upsert', table: 'ventes_comptoir', op_uuid: 'op-1', record, utilisateur: 'caisse2' }];
    await c.cycleCollaboration();
    // The box left the counter already: the sale is kept, the shortfall recorded.
    expect((await store.lireFiche<Fiche>('stock_medicaments', 'lot1'))?.quantite_stock).toBe(0);
    const mouvements = await store.lireMouvementsStock({ vente: 'v1' });
    expect(mouvements.map((m) => [m.lot_id, m.quantite, m.manque, m.utilisateur])).toEqual(
      expect.arrayContaining([['lot1', -2, 0, 'caisse2'], ['', 0, 1, 'caisse2']]),
    );
    // Pulled again after an interruption: applied once.
    pont.file = [{ type: 'upsert', table: 'ventes_comptoir', op_uuid: 'op-1', record, utilisateur: 'caisse2' }];
    await c.cycleCollaboration();
    expect(await store.lireMouvementsStock({ vente: 'v1' })).toHaveLength(2);
    pont.file = [{ type: 'delete', table: 'ventes_comptoir', op_uuid: 'op-2', id: 'v1', utilisateur: 'caisse2' }];
    await c.cycleCollaboration();
    expect((await store.lireFiche<Fiche>('stock_medicaments', 'lot1'))?.quantite_stock).toBe(2);
    const publie = pont.dernierPublie() as { tables: Record<string, Fiche[]> };
    expect(publie.tables.stock_medicaments.find((f) => f.id === 'lot1')?.quantite_stock).toBe(2);
  });

  it('does nothing while sharing is off or without host, and never runs two cycles at once', async () => {
    const { pont, c } = await preparer();
    await c.cycleCollaboration();
    expect(pont.tirages).toBe(0);
    await c.basculerPartageWifi();
    pont.present = false;
    await c.cycleCollaboration();
    expect(pont.tirages).toBe(0);
    pont.present = true;

    let liberer = () => undefined as void;
    pont.attenteTirage = new Promise<void>((ok) => (liberer = ok));
    const premier = c.cycleCollaboration();
    await vi.waitFor(() => expect(pont.tirages).toBe(1), { timeout: 10_000 });
    // Due while the first one waits on the host: not run beside it, but once right after it
    // (however many came due).
    await c.cycleCollaboration();
    await c.cycleCollaboration();
    expect(pont.tirages).toBe(1);
    pont.attenteTirage = null;
    liberer();
    await premier;
    expect(pont.tirages).toBe(2);
    await c.cycleCollaboration();
    expect(pont.tirages).toBe(3);
  });

  it('keeps a pulled batch through a storage failure and applies every change exactly once afterwards', async () => {
    const { store, pont, c } = await preparer({ partage: true });
    pont.file = [1, 2, 3, 4].map((n) => ({
      type: 'upsert', table: 'ventes_comptoir', op_uuid: `op-${n}`, record: { ...vente(`v${n}`), op_uuid: `op-${n}` }, utilisateur: 'caisse2',
    }));
    pont.file.push({ type: 'delete', table: 'ventes_comptoir', op_uuid: 'op-5', id: 'v1', utilisateur: 'caisse2' });
    const original = store.ecrireFiche.bind(store);
    let appels = 0;
    const espion = vi.spyOn(store, 'ecrireFiche').mockImplementation(async (...a) => {
      appels += 1;
      if (appels === 3) throw new Error('QuotaExceededError');
      return original(...a);
    });
    const publiesAvant = pont.publies.length;
    await c.cycleCollaboration();
    expect(pont.publies.length).toBe(publiesAvant);
    expect(pont.file).toEqual([]);
    const stocke = (await store.lireMeta<{ mutations: { op_uuid: string }[] }>(CLE_LOT_EN_ATTENTE))!;
    expect(stocke.mutations.map((m) => m.op_uuid)).toEqual(['op-3', 'op-4', 'op-5']);
    expect(c.lireEtat().changementsEnAttente).toBe(3);

    // A page reload: a new controller finds the batch in the database.
    espion.mockRestore();
    const reprise = new ControleurCollaboration({ store, identite: IDENTITE, pont, maintenant: () => T0 });
    await reprise.basculerPartageWifi();
    pont.file = [{ type: 'upsert', table: 'ventes_comptoir', op_uuid: 'op-6', record: { ...vente('v6'), op_uuid: 'op-6' }, utilisateur: 'caisse2' }];
    await reprise.cycleCollaboration();
    const ids = (await store.lireTable<Fiche>('ventes_comptoir')).map((f) => f.id).sort();
    expect(ids).toEqual(['v2', 'v3', 'v4', 'v6']);
    const journal = await store.lireJournal();
    for (const id of ['v1', 'v2', 'v3', 'v4', 'v6']) {
      expect(journal.filter((e) => e.action === 'CREATION' && e.cible === `ventes_comptoir:${id}`)).toHaveLength(1);
    }
    expect(journal.filter((e) => e.action === 'SUPPRESSION_GROUPEE')).toHaveLength(1);
    expect(await enAttente(store)).toEqual([]);
    expect((pont.dernierPublie() as { tables: Record<string, Fiche[]> }).tables.ventes_comptoir.map((f) => f.id).sort()).toEqual(ids);
  });
});

describe('publication of the snapshot', () => {
  it('names an unchanged snapshot, sends the whole text when it changed or when the host asks for it, and publishes at every cycle', async () => {
    const { store, pont, c } = await preparer({ partage: true });
    await store.enregistrerFiche('ventes_comptoir', vente('v1'), 'Patron');
    const vu = { publies: pont.publies.length, reconduits: 0, refuses: 0 };
    // Each cycle: what crossed the bridge since the previous one, and the revision followed.
    const cycle = async () => {
      const avant = pont.revision;
      await c.cycleCollaboration();
      expect(pont.revision).toBe(avant + 1);
      expect(c.lireEtat().partage.revision).toBe(pont.revision);
      const n = { publies: pont.publies.length - vu.publies, reconduits: pont.reconduits.length - vu.reconduits, refuses: pont.refuses.length - vu.refuses };
      Object.assign(vu, { publies: pont.publies.length, reconduits: pont.reconduits.length, refuses: pont.refuses.length });
      return n;
    };
    const texte = { publies: 1, reconduits: 0, refuses: 0 };
    const nom = { publies: 0, reconduits: 1, refuses: 0 };
    const nomRefusePuisTexte = { publies: 1, reconduits: 0, refuses: 1 };

    expect(await cycle()).toEqual(texte);
    expect(await cycle()).toEqual(nom);
    expect(await cycle()).toEqual(nom);

    // The server changed its own copy: the name is refused and the same text goes whole at once.
    pont.contenuModifie();
    expect(await cycle()).toEqual(nomRefusePuisTexte);
    expect(pont.publies[pont.publies.length - 1]).toBe(pont.publies[pont.publies.length - 2]);
    expect(await cycle()).toEqual(nom);

    // A change on the main device, or one pulled from a phone: the new text goes whole.
    await store.enregistrerFiche('ventes_comptoir', vente('v2'), 'Patron');
    expect(await cycle()).toEqual(texte);
    pont.file = [{ type: 'upsert', table: 'ventes_comptoir', op_uuid: 'op-3', record: { ...vente('v3'), op_uuid: 'op-3' }, utilisateur: 'caisse2' }];
    expect(await cycle()).toEqual(texte);
    const ventes = (pont.dernierPublie() as { tables: Record<string, Fiche[]> }).tables.ventes_comptoir;
    expect(ventes.map((f) => f.id)).toEqual(['v1', 'v2', 'v3']);
    expect(await cycle()).toEqual(nom);

    // A change pulled that leaves the text as it was (already stored, or refused here): it is
    // stated again, so the whole text goes without asking for the name first.
    pont.file = [{ type: 'upsert', table: 'ventes_comptoir', op_uuid: 'op-3', record: { ...vente('v3'), op_uuid: 'op-3' }, utilisateur: 'caisse2' }];
    expect(await cycle()).toEqual(texte);

    // A publication whose answer was lost is sent whole again; so is the first one after a restart.
    const original = pont.majSnapshotWifi.bind(pont);
    const maj = vi.spyOn(pont, 'majSnapshotWifi').mockImplementationOnce(async (t) => {
      await original(t);
      throw new Error('Réponse perdue');
    });
    await store.enregistrerFiche('ventes_comptoir', vente('v4'), 'Patron');
    await c.cycleCollaboration();
    maj.mockRestore();
    vu.publies = pont.publies.length;
    expect(await cycle()).toEqual(texte);
    // (The stop runs a last cycle of its own.)
    await c.basculerPartageWifi();
    await c.basculerPartageWifi();
    Object.assign(vu, { publies: pont.publies.length, reconduits: pont.reconduits.length, refuses: pont.refuses.length });
    expect(await cycle()).toEqual(texte);
    expect(await cycle()).toEqual(nom);
  });

  it('sends the whole text to a host that names no publication or cannot take a name', async () => {
    const { pont, c } = await preparer({ partage: true });
    pont.nommePublications = false;
    for (let i = 0; i < 3; i++) await c.cycleCollaboration();
    expect(pont.reconduits.length + pont.refuses.length).toBe(0);
    expect(pont.publies).toHaveLength(4);

    pont.nommePublications = true;
    await c.cycleCollaboration();
    vi.spyOn(pont, 'reconduireSnapshotWifi').mockRejectedValue(new Error('Commande inconnue : reconduire_snapshot_wifi'));
    const revision = pont.revision;
    await c.cycleCollaboration();
    expect(pont.publies).toHaveLength(6);
    expect(pont.revision).toBe(revision + 1);
    expect(c.lireEtat().partage.revision).toBe(pont.revision);
  });
});

/**
 * A host that merges publications of changes as the real one does: its copy is the last
 * publication merged with the phones' accepted changes laid over it; a name for "sent again"
 * while it changed nothing itself, and a base for changes on top of the last publication.
 */
class PontAChangements extends PontDeTest {
  copie: { tables: Record<string, Fiche[]>; comptes: unknown[]; tombstones: unknown[] } | null = null;
  private n = 0;
  private exact = '';
  private base = '';
  envoisChangements: string[] = [];

  private nommer(): ResultatMajSnapshot {
    this.n += 1;
    this.exact = this.base = `${this.n}-c`;
    this.revision += 1;
    return { ok: true, revision: this.revision, jeton_publication: this.exact };
  }

  private poser(table: string, f: Fiche | { id: string; supprime: true }): void {
    const lignes = (this.copie!.tables[table] ??= []).filter((l) => l.id !== f.id);
    this.copie!.tables[table] = 'supprime' in f ? lignes : [...lignes, f];
  }

  async majSnapshotWifi(texte: string): Promise<ResultatMajSnapshot> {
    this.publies.push(texte);
    const s = JSON.parse(texte);
    this.copie = { tables: s.tables, comptes: s.comptes, tombstones: s.tombstones };
    return this.nommer();
  }

  async publierChangementsWifi(jeton: string, changementsJson: string): Promise<ResultatMajSnapshot> {
    if (jeton !== this.base || !this.copie) return { ok: false, revision: 0, texte_requis: true };
    this.envoisChangements.push(changementsJson);
    const c = JSON.parse(changementsJson);
    this.copie.comptes = c.comptes;
    this.copie.tombstones = c.tombstones;
    for (const [table, { poser, retirer }] of Object.entries<{ poser: Fiche[]; retirer: string[] }>(c.changements)) {
      for (const f of poser) this.poser(table, f);
      for (const id of retirer) this.poser(table, { id, supprime: true });
    }
    return this.nommer();
  }

  async reconduireSnapshotWifi(jeton: string): Promise<ResultatMajSnapshot> {
    if (jeton !== this.exact) {
      this.refuses.push(jeton);
      return { ok: false, revision: 0, texte_requis: true };
    }
    this.reconduits.push(jeton);
    this.revision += 1;
    return { ok: true, revision: this.revision, jeton_publication: jeton };
  }

  /** A phone's change accepted: laid over the copy and queued for the main device. */
  accepter(m: { type: 'upsert'; table: string; record: Record<string, unknown> & { id: string } }, extra: Record<string, unknown>): void {
    this.exact = '';
    this.poser(m.table, m.record as unknown as Fiche);
    this.file.push({ ...m, ...extra, utilisateur: 'caisse2' });
  }
}

describe('publication of changes', () => {
  it('sends only the changed records on top of the last publication, and the host then holds what the whole text says', async () => {
    const t = await ouvrirStoreDeTest();
    const pont = new PontAChangements();
    const c = new ControleurCollaboration({ store: t.store, identite: IDENTITE, pont, fabrique: t.fabrique, origine: () => 'talmeo://app' });
    for (const id of ['v1', 'v2', 'v3']) await t.store.enregistrerFiche('ventes_comptoir', { ...vente(id), op_uuid: `o-${id}` }, 'Patron');
    await c.basculerPartageWifi();
    // The host's copy against the whole text of the same data (records in id order).
    const pareil = async () => {
      const entier = JSON.parse(await c.construireSnapshot());
      const trie = (tables: Record<string, Fiche[]>) =>
        Object.fromEntries(Object.entries(tables).map(([n, l]) => [n, [...l].sort((a, b) => String(a.id).localeCompare(String(b.id)))]));
      expect(trie(pont.copie!.tables)).toEqual(trie(entier.tables));
      expect(pont.copie!.comptes).toEqual(entier.comptes);
      expect(pont.copie!.tombstones).toEqual(entier.tombstones);
    };
    const envois = () => ({ textes: pont.publies.length, changements: pont.envoisChangements.length, reconduits: pont.reconduits.length });
    await c.cycleCollaboration();
    const depart = envois();
    await pareil();

    // The owner edits, deletes and creates: one publication of three records, no whole text.
    await t.store.enregistrerFiche('ventes_comptoir', { ...vente('v1', { montant: 99 }), op_uuid: 'o-v1b' }, 'Patron');
    await t.store.supprimerFiches('ventes_comptoir', ['v2'], 'Patron');
    await t.store.enregistrerFiche('ventes_comptoir', { ...vente('v4'), op_uuid: 'o-v4' }, 'Patron');
    await c.cycleCollaboration();
    expect(envois()).toEqual({ ...depart, changements: depart.changements + 1 });
    expect(JSON.parse(pont.envoisChangements.at(-1)!).changements.ventes_comptoir.retirer).toEqual(['v2']);
    await pareil();

    // Nothing changed: sent again by name.
    await c.cycleCollaboration();
    expect(envois()).toEqual({ ...depart, changements: depart.changements + 1, reconduits: depart.reconduits + 1 });

    // A phone's stale edit accepted by the server, refused here (conflict): stated again, the
    // server's copy holds the owner's record once more. A phone's valid creation is kept.
    pont.accepter({ type: 'upsert', table: 'ventes_comptoir', record: { ...vente('v1', { montant: 5 }), op_uuid: 'p-1' } }, { op_uuid: 'p-1', base_op_uuid: 'o-v1' });
    pont.accepter({ type: 'upsert', table: 'ventes_comptoir', record: { ...vente('v5'), op_uuid: 'p-5' } }, { op_uuid: 'p-5', base_op_uuid: '' });
    await c.cycleCollaboration();
    expect(pont.copie!.tables.ventes_comptoir.find((f) => f.id === 'v1')).toMatchObject({ montant: 99 });
    expect(pont.copie!.tables.ventes_comptoir.find((f) => f.id === 'v5')).toMatchObject({ op_uuid: 'p-5' });
    await pareil();
    expect(pont.publies.length).toBe(depart.textes);

    // The host lost its base (restarted): the whole text, then changes again.
    (pont as unknown as { base: string }).base = 'autre';
    await t.store.enregistrerFiche('ventes_comptoir', { ...vente('v6'), op_uuid: 'o-v6' }, 'Patron');
    await c.cycleCollaboration();
    expect(pont.publies.length).toBe(depart.textes + 1);
    await pareil();
    await t.store.enregistrerFiche('ventes_comptoir', { ...vente('v7'), op_uuid: 'o-v7' }, 'Patron');
    await c.cycleCollaboration();
    expect(pont.publies.length).toBe(depart.textes + 1);
    await pareil();
  });
});

describe('sharing, invitations and devices', () => {
  it('explains that sharing needs the installed application when no host is present', async () => {
    const { pont, c } = await preparer();
    pont.present = false;
    const r = await c.basculerPartageWifi();
    expect(r.message).toMatch(/^Le serveur Wi-Fi local intégré s'exécute nativement/);
    expect(c.lireEtat().partage.actif).toBe(false);
  });

  it('starts and stops sharing with journal entries, rewrites the shown link, and reports a failure', async () => {
    const { store, pont, c } = await preparer();
    const inv = await c.nouvelleInvitation(COLLAB);
    expect(inv.lien_local).toBe('talmeo://app/rejoindre-equipe?invite=000001');
    pont.echecDemarrage = 'Port 47820 déjà utilisé';
    expect((await c.basculerPartageWifi()).message).toBe('Impossible de basculer le serveur Wi-Fi local : Port 47820 déjà utilisé');
    expect(c.lireEtat().partage.actif).toBe(false);
    pont.echecDemarrage = null;
    expect((await c.basculerPartageWifi()).message).toBe(
      "Partage Wi-Fi local actif sur http://192.168.1.23:47820. Vos collaborateurs peuvent scanner le QR Code ou ouvrir le lien d'invitation.",
    );
    expect(c.lireEtat().invitationAffichee?.lien_local).toBe('http://192.168.1.23:47820/rejoindre-equipe?invite=000001');
    expect((await store.lireMeta<Invitation[]>(CLE_INVITATIONS))?.[0].lien_local).toBe('talmeo://app/rejoindre-equipe?invite=000001');
    expect(c.adresseInvitation()).toBe('http://192.168.1.23:47820');
    expect((await c.basculerPartageWifi()).message).toBe('Partage Wi-Fi local arrêté. Aucun appareil secondaire ne peut plus se connecter.');
    const journal = await store.lireJournalRecent(2);
    expect(journal.map((e) => [e.utilisateur, e.action, e.cible, e.details])).toEqual([
      ['Patron', 'ARRET_WIFI_LOCAL', 'serveur_lan', 'arrete'],
      ['Patron', 'DEMARRAGE_WIFI_LOCAL', 'http://192.168.1.23:47820', 'actif'],
    ]);
  });

  it('inviterDeNouveau stores the invitation in front, publishes when sharing and reports the code', async () => {
    const { store, pont, c } = await preparer({ partage: true });
    const avant = pont.publies.length;
    const r = await c.inviterDeNouveau(COLLAB);
    expect(r.message).toBe('Nouvelle invitation 15 minutes générée pour Awa Nkounkou : code 000001.');
    expect(pont.publies.length).toBe(avant + 1);
    expect((pont.dernierPublie() as { invitations: Invitation[] }).invitations[0].code).toBe('000001');
    expect((await store.lireMeta<Invitation[]>(CLE_INVITATIONS))?.[0].lien_local).toBe('http://192.168.1.23:47820/rejoindre-equipe?invite=000001');
  });

  it('verifierCodeInvitation checks the form, finds the code, consumes it and journals it', async () => {
    const { store, c, avancer } = await preparer();
    await c.nouvelleInvitation(COLLAB); // 000001
    await c.nouvelleInvitation(COLLAB); // 000002
    expect((await c.verifierCodeInvitation('12345')).message).toBe("Saisissez le code d'invitation à 6 chiffres.");
    expect((await c.verifierCodeInvitation('654321')).message).toBe("Aucun code d'invitation correspondant trouvé sur cet appareil maître.");
    const ok = await c.verifierCodeInvitation(' 000001 ');
    expect(ok).toEqual({ ok: true, message: 'Invitation 000001 vérifiée et validée pour Awa Nkounkou (caisse2). Ce collaborateur peut se connecter.' });
    expect((await store.lireMeta<Invitation[]>(CLE_INVITATIONS))?.find((i) => i.code === '000001')?.statut).toBe('consommee');
    const [entree] = await store.lireJournalRecent(1);
    expect([entree.utilisateur, entree.action, entree.cible, entree.details]).toEqual(['caisse2', 'INVITATION_VALIDEE', '000001', '15min_ok']);
    expect((await c.verifierCodeInvitation('000001')).message).toBe('Cette invitation a déjà été utilisée.');
    avancer(900_001);
    expect((await c.verifierCodeInvitation('000002')).message).toBe('Cette invitation de 15 minutes a expiré. Demandez-en une nouvelle au propriétaire.');
  });

  it('revoquerAppareil removes the session and journals it, or changes nothing when the host refuses', async () => {
    const { store, pont, c } = await preparer();
    pont.sessions = [{ token: 'abcdef0123456789'.repeat(4), identifiant: 'caisse2', device_label: 'Tecno' }];
    await c.basculerPartageWifi();
    pont.echecRevocation = 'serveur arrêté';
    const refus = await c.revoquerAppareil('abcdef0123456789'.repeat(4), 'caisse2 (Tecno)');
    expect(refus.ok).toBe(false);
    expect(c.lireEtat().partage.sessions).toHaveLength(1);
    expect((await store.lireJournalRecent(1))[0].action).toBe('DEMARRAGE_WIFI_LOCAL');
    pont.echecRevocation = null;
    const r = await c.revoquerAppareil('abcdef0123456789'.repeat(4), 'caisse2 (Tecno)');
    expect(r.message).toBe('Appareil « caisse2 (Tecno) » déconnecté et révoqué immédiatement.');
    expect(c.lireEtat().partage.sessions).toEqual([]);
    const [e] = await store.lireJournalRecent(1);
    expect([e.action, e.cible, e.details]).toEqual(['REVOCATION_APPAREIL_WIFI', 'caisse2 (Tecno)', 'abcdef0123']);
  });

  it('keeps the host handing a pulled batch over until the page confirms it stored it, and applies a batch handed over again once', async () => {
    const { store, pont, c } = await preparer({ partage: true });
    const changement = { type: 'upsert', table: 'ventes_comptoir', op_uuid: 'op-1', base_op_uuid: '', record: { ...vente('v1'), op_uuid: 'op-1' }, utilisateur: 'caisse2' };
    pont.file = [changement];
    // Storage full when the pulled batch is stored, then the page reloads: nothing of it was kept here.
    const original = store.ecrireMeta.bind(store);
    const espion = vi.spyOn(store, 'ecrireMeta').mockImplementation(async (cle, valeur) => {
      if (cle === CLE_LOT_EN_ATTENTE) throw new Error('QuotaExceededError');
      return original(cle, valeur);
    });
    await c.cycleCollaboration();
    espion.mockRestore();
    expect(await store.lireFiche('ventes_comptoir', 'v1')).toBeUndefined();

    const reprise = new ControleurCollaboration({ store, identite: IDENTITE, pont, maintenant: () => T0 });
    await reprise.basculerPartageWifi();
    await reprise.cycleCollaboration();
    expect((await store.lireFiche<Fiche>('ventes_comptoir', 'v1'))?.op_uuid).toBe('op-1');
    // The first pull confirmed nothing; the second said nothing it had not stored.
    expect(pont.accuses).toEqual(['', '']);
    await reprise.cycleCollaboration();
    expect(pont.accuses[2]).toBe('t1');
    expect(pont.remise).toBeNull();

    // The host restarted from a state file older than that confirmation: the same change comes
    // back under a new name, after the owner edited the record. It is not applied again (nor
    // raised as a conflict), and its new name is confirmed.
    const v1 = (await store.lireFiche<Fiche>('ventes_comptoir', 'v1'))!;
    await store.ecrireFiche('ventes_comptoir', { valeurs: { ...v1, montant: 2000, op_uuid: undefined }, lu: { version: v1.version_enregistrement, op_uuid: 'op-1' } }, { utilisateur: 'Patron' });
    pont.remise = { jeton: 't9', mutations: [changement], comptes_maj: null, invitations_maj: null };
    await reprise.cycleCollaboration();
    await reprise.cycleCollaboration();
    expect((await store.lireFiche<Fiche>('ventes_comptoir', 'v1'))?.montant).toBe(2000);
    const liste = listeConflitsPrincipale(store);
    await liste.charger();
    expect(liste.liste).toEqual([]);
    expect((await store.lireJournal()).filter((e) => e.action === 'CREATION' && e.cible === 'ventes_comptoir:v1')).toHaveLength(1);
    expect(pont.accuses.slice(-1)).toEqual(['t9']);
    expect(pont.remise).toBeNull();
  });

  it('a pulled change the write command refuses stays visible: a conflict "refusé : …" told to its author, set aside only, journalled', async () => {
    const { store, pont, c } = await preparer({ partage: true });
    const record = { id: 'L1', op_uuid: 'p1', designation_med: 'Amoxicilline', quantite_stock: '2,5' };
    pont.file = [{ type: 'upsert', table: 'stock_medicaments', op_uuid: 'p1', base_op_uuid: '', record, utilisateur: 'caisse2' }];
    await c.cycleCollaboration();
    expect(await store.lireFiche('stock_medicaments', 'L1')).toBeUndefined();
    const liste = listeConflitsPrincipale(store);
    await liste.charger();
    const refus = 'refusé : Le champ « Quantité boîtes » doit être un nombre.';
    expect(liste.liste).toEqual([
      expect.objectContaining({ table: 'stock_medicaments', id: 'L1', source: 'wifi', local: { id: 'L1' }, distant: record, refus, auteur: 'caisse2' }),
    ]);
    const journal = await store.lireJournalRecent(5);
    expect(journal.find((e) => e.action === 'CHANGEMENT_WIFI_REFUSE')).toMatchObject({ utilisateur: 'caisse2', cible: 'stock_medicaments:L1' });

    // The phone had been told "ok": its account, as published, says what became of the change.
    const comptes = () => pont.dernierPublie().comptes as Record<string, unknown>[];
    const retours = (identifiant: string) => comptes().find((x) => x.identifiant === identifiant)?.retours;
    expect(retours('caisse2')).toEqual([
      { op_uuid: 'p1', table: 'stock_medicaments', id: 'L1', statut: 'refus', message: `Appareil maître : ${refus}`, valeurs: record },
    ]);
    expect(retours('Patron')).toBeUndefined();

    // The refused values are never written as they stand: the owner can only set them aside.
    const contexte = { conflits: liste, store, identifiant: 'Patron' };
    expect(await resoudreConflit(liste.liste[0], 'distant', contexte)).toEqual({ ok: false, message: MESSAGE_REFUS_NON_APPLICABLE });
    expect((await resoudreConflit(liste.liste[0], 'local', contexte)).ok).toBe(true);
    expect(liste.liste).toEqual([]);
    expect(await store.lireFiche('stock_medicaments', 'L1')).toBeUndefined();
    expect((await store.lireJournalRecent(5))[0]).toMatchObject({ action: 'CHANGEMENT_WIFI_ECARTE', utilisateur: 'Patron', cible: 'stock_medicaments' });
    await c.cycleCollaboration();
    expect(retours('caisse2')).toBeUndefined();
  });

  it('the quick look between cycles pulls and applies a waiting change at once, and asks for nothing else', async () => {
    const { store, pont, c } = await preparer({ partage: true });
    await c.cycleCollaboration();
    const tirages = pont.accuses.length;
    await c.verifierEnAttente();
    expect(pont.accuses.length).toBe(tirages);
    pont.file = [{ type: 'upsert', table: 'ventes_comptoir', op_uuid: 'op-9', base_op_uuid: '', record: { ...vente('v9'), op_uuid: 'op-9' }, utilisateur: 'caisse2' }];
    await c.verifierEnAttente();
    expect(pont.accuses.length).toBe(tirages + 1);
    expect((await store.lireFiche<Fiche>('ventes_comptoir', 'v9'))?.op_uuid).toBe('op-9');
  });

  it('another account\'s change handed over from a shared device waits for the owner, named, and is applied only by choice', async () => {
    const { store, pont, c } = await preparer({ partage: true });
    await store.enregistrerFiche('ventes_comptoir', vente('v1'), 'Patron');
    const record = { ...vente('v1'), montant: 1800, op_uuid: 'r1' };
    pont.file = [
      { type: 'upsert', table: 'ventes_comptoir', op_uuid: 'r1', base_op_uuid: '', record, utilisateur: 'Patron2', remise_de: 'c1' },
      { type: 'upsert', table: 'ventes_comptoir', op_uuid: 'r2', record: vente('v2'), utilisateur: 'Patron2', remise_de: 'inconnu' },
      { type: 'delete', table: 'ventes_comptoir', op_uuid: 'r3', id: 'absente', utilisateur: 'Patron2', remise_de: 'c1' },
    ];
    await c.cycleCollaboration();
    expect((await store.lireFiche<Fiche>('ventes_comptoir', 'v1'))?.montant).toBe(1500);
    expect(await store.lireFiche('ventes_comptoir', 'v2')).toBeUndefined();
    const liste = listeConflitsPrincipale(store);
    await liste.charger();
    expect(liste.liste).toEqual([
      expect.objectContaining({ id: 'v1', distant: record, remise: { par: 'Patron2', pour: 'caisse2' } }),
      expect.objectContaining({ id: 'v2', local: { id: 'v2' }, suppression: 'local', remise: { par: 'Patron2', pour: 'inconnu' } }),
    ]);
    expect((await store.lireJournal()).filter((e) => e.action === 'CHANGEMENT_WIFI_REMIS').map((e) => e.cible)).toEqual([
      'ventes_comptoir:v1',
      'ventes_comptoir:v2',
      'ventes_comptoir:absente',
    ]);
    // Nothing is told back to a phone: the owner decides.
    expect((pont.dernierPublie().comptes as Record<string, unknown>[]).every((x) => x.retours === undefined)).toBe(true);
    const contexte = { conflits: liste, store, identifiant: 'Patron' };
    expect((await resoudreConflit(liste.liste[0], 'distant', contexte)).ok).toBe(true);
    expect((await store.lireFiche<Fiche>('ventes_comptoir', 'v1'))?.montant).toBe(1800);
  });

  it('a phone\'s accepted edit that meets a newer one here is told to that phone until the owner settles it', async () => {
    const { store, pont, c } = await preparer({ partage: true });
    await store.enregistrerFiche('ventes_comptoir', vente('v1'), 'Patron');
    const v1 = (await store.lireFiche<Fiche>('ventes_comptoir', 'v1'))!;
    const record = { ...vente('v1'), montant: 1800, op_uuid: 'p2', version_enregistrement: 2 };
    pont.file = [
      { type: 'upsert', table: 'ventes_comptoir', op_uuid: 'p2', base_op_uuid: 'autre', record, utilisateur: 'caisse2' },
      { type: 'delete', table: 'ventes_comptoir', id: 'v1', op_uuid: 'p3', base_op_uuid: 'autre', utilisateur: 'caisse2' },
    ];
    await c.cycleCollaboration();
    expect((await store.lireFiche<Fiche>('ventes_comptoir', 'v1'))?.op_uuid).toBe(v1.op_uuid);
    const compte = (pont.dernierPublie().comptes as Record<string, unknown>[]).find((x) => x.identifiant === 'caisse2');
    expect(compte?.retours).toEqual([
      expect.objectContaining({ op_uuid: 'p2', id: 'v1', statut: 'conflit', message: MESSAGE_RETOUR_CONFLIT, valeurs: expect.objectContaining({ montant: 1800 }) }),
      expect.objectContaining({ op_uuid: '', id: 'v1', statut: 'conflit', message: MESSAGE_RETOUR_SUPPRESSION, valeurs: null }),
    ]);
  });
});
