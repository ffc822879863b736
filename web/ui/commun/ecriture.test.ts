import 'fake-indexeddb/auto';
import { IDBFactory } from 'fake-indexeddb';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { RecordStore, lectureDe, moduleStock, valeursParDefaut } from '../../engine';
import { premiereErreurCreationRapide, champsCreationRapide } from '../formulaire/etatFormulaire';
import { lireFichesModule, PREMIERE_PAGE, type SuiviLecture } from './cacheFiches';
import { creerFiches, ecrireFiche, ecrireFichesEnsemble, supprimerFiches, type Changement, type ReponseChangement } from './ecriture';

describe('writing path on the main device', () => {
  let store: RecordStore;
  let instant = 0;
  beforeEach(async () => {
    store = await RecordStore.ouvrir({ fabrique: new IDBFactory(), horloge: () => new Date(Date.UTC(2026, 11, 1, 0, 0, instant++)) });
  });
  afterEach(() => store.fermer());

  it('lists records of the current mode only, newest change first, and rereads only after a change', async () => {
    const chemin = { store, identifiant: 'amina', formation: false };
    await ecrireFiche(chemin, 'stock_medicaments', { code_produit: 'A' });
    await ecrireFiche({ ...chemin, formation: true }, 'stock_medicaments', { code_produit: 'F' });
    const b = await ecrireFiche(chemin, 'stock_medicaments', { code_produit: 'B' });

    const premiere = await lireFichesModule(store, 'stock_medicaments', false);
    expect(premiere.map((f) => f.code_produit)).toEqual(['B', 'A']);
    expect((await lireFichesModule(store, 'stock_medicaments', true)).map((f) => f.code_produit)).toEqual(['F']);
    expect(await lireFichesModule(store, 'stock_medicaments', false)).toBe(premiere);

    await ecrireFiche(chemin, 'stock_medicaments', { id: b.fiche?.id, code_produit: 'B2' }, lectureDe(b.fiche!));
    const apres = await lireFichesModule(store, 'stock_medicaments', false);
    expect(apres).not.toBe(premiere);
    expect(apres.map((f) => f.code_produit)).toEqual(['B2', 'A']);

    // A write by another part of the program (not through this path) is seen too.
    await store.enregistrerFiche('stock_medicaments', { code_produit: 'C' }, 'autre');
    expect((await lireFichesModule(store, 'stock_medicaments', false)).map((f) => f.code_produit)).toEqual(['C', 'B2', 'A']);
  });

  it('writes the lines of one ticket all or nothing, the stock with them', async () => {
    const chemin = { store, identifiant: 'amina', formation: false };
    await store.enregistrerFiche('stock_medicaments', { id: 'a', code_produit: 'A', numero_lot: 'L1', date_peremption: '31/12/2030', quantite_stock: 5 }, 'amina');
    await store.enregistrerFiche('stock_medicaments', { id: 'b', code_produit: 'B', numero_lot: 'L2', date_peremption: '31/12/2030', quantite_stock: 1 }, 'amina');
    await store.reglerVentesDeduisentStock(true, 'amina');
    const ligne = (code: string, quantite: number) => ({
      valeurs: { numero_vente: 'VTE-1', date_vente: '01/12/2026', type_delivrance: 'Vente comptoir directe', nom_client: 'X', prescripteur: 'Y', statut: 'Encaissé', montant_verse: 0, prix_unitaire: 100, code_produit: code, quantite },
    });
    const stock = async () => (await store.lireTable('stock_medicaments')).map((f) => f.quantite_stock);
    const refus = await ecrireFichesEnsemble(chemin, 'ventes_comptoir', [ligne('A', 2), ligne('B', 3)], true);
    expect(refus).toMatchObject({ ok: false, vendables: 1 });
    expect(await store.lireTable('ventes_comptoir')).toEqual([]);
    expect(await stock()).toEqual([5, 1]);
    const ok = await ecrireFichesEnsemble(chemin, 'ventes_comptoir', [ligne('A', 2), ligne('B', 1)], true);
    expect(ok.ok).toBe(true);
    expect(ok.fiches?.map((f) => [f.numero_vente, f.code_produit])).toEqual([
      ['VTE-1', 'A'],
      ['VTE-1', 'B'],
    ]);
    expect(await stock()).toEqual([3, 0]);
  });

  it('creates imported rows in one batch, telling its progress, and reports refused rows by index', async () => {
    const chemin = { store, identifiant: 'amina', formation: false };
    const lignes = Array.from({ length: 1203 }, (_, i) => ({ code_produit: `P${i}`, quantite_stock: i === 1000 ? 'beaucoup' : i }));
    const etapes: number[] = [];
    const r = await creerFiches(chemin, 'stock_medicaments', lignes, (faites, total) => {
      expect(total).toBe(lignes.length);
      etapes.push(faites);
    });
    expect(r).toMatchObject({ ok: true, crees: 1202, refusees: [{ index: 1000 }] });
    expect(etapes).toEqual([0, 500, 1000, 1203]);
    expect(await store.compterFiches('stock_medicaments')).toBe(1202);
  });

  it.each([
    ['a table larger than the first page: its newest records first, then the whole table with progress', PREMIERE_PAGE + 40, true],
    ['a table smaller than the first page: read in one go', PREMIERE_PAGE - 1, false],
  ])('%s', async (_cas, nombre, progressive) => {
    const codes = Array.from({ length: nombre }, (_, i) => ({ code_produit: `P${String(i).padStart(3, '0')}` }));
    const [premier] = await store.creerFiches('stock_medicaments', codes.slice(0, 1), 'amina');
    await store.creerFiches('stock_medicaments', codes.slice(1), 'amina');
    // The oldest record changed last: first of the whole list, absent from the newest created.
    await store.enregistrerFiche('stock_medicaments', { id: premier.id, code_produit: 'P000b' }, 'amina');
    const premieres: string[][] = [];
    const progres: [number, number][] = [];
    const suivi: SuiviLecture = {
      premieres: (f) => void premieres.push(f.map((x) => String(x.code_produit))),
      progression: (l, t) => void progres.push([l, t]),
    };
    const toutes = await lireFichesModule(store, 'stock_medicaments', false, suivi);
    expect(toutes).toHaveLength(nombre);
    expect(toutes[0].code_produit).toBe('P000b');
    if (progressive) {
      expect(premieres).toHaveLength(1);
      expect(premieres[0]).toHaveLength(PREMIERE_PAGE);
      expect(premieres[0]).not.toContain('P000b');
      expect(progres.at(-1)).toEqual([nombre, nombre]);
    } else {
      expect([premieres, progres]).toEqual([[], []]);
    }
    // Kept: the next read takes neither path.
    expect(await lireFichesModule(store, 'stock_medicaments', false, suivi)).toBe(toutes);
    expect(premieres).toHaveLength(progressive ? 1 : 0);
  });

  it('shares a read under way between the lists asking for the same table, and drops it once the table changes', async () => {
    await store.creerFiches('stock_medicaments', Array.from({ length: PREMIERE_PAGE + 5 }, (_, i) => ({ code_produit: `P${i}` })), 'amina');
    const lectures = vi.spyOn(store, 'lireTableParTranches');
    const progres: number[] = [];
    const suivi: SuiviLecture = { premieres: () => undefined, progression: (l) => void progres.push(l) };
    const [alertes, liste] = await Promise.all([
      lireFichesModule(store, 'stock_medicaments', false),
      lireFichesModule(store, 'stock_medicaments', false, suivi),
    ]);
    expect(liste).toBe(alertes);
    expect(liste).toHaveLength(PREMIERE_PAGE + 5);
    expect(lectures).toHaveBeenCalledTimes(1);
    expect(progres.at(-1)).toBe(PREMIERE_PAGE + 5);
    // A change reported while a read is under way: the next list reads the table again.
    await store.enregistrerFiche('stock_medicaments', { code_produit: 'AVANT' }, 'amina');
    const enCours = lireFichesModule(store, 'stock_medicaments', false);
    await vi.waitFor(() => expect(lectures).toHaveBeenCalledTimes(2), { timeout: 10_000 });
    await store.enregistrerFiche('stock_medicaments', { code_produit: 'NOUVEAU' }, 'amina');
    await enCours;
    const apres = await lireFichesModule(store, 'stock_medicaments', false);
    expect(apres[0].code_produit).toBe('NOUVEAU');
    expect(lectures).toHaveBeenCalledTimes(3);
  });

  it('deletes all ids at once and reports a failure as a message', async () => {
    const chemin = { store, identifiant: 'amina', formation: false };
    const ids = [];
    for (const code of ['A', 'B', 'C', 'D']) ids.push((await ecrireFiche(chemin, 'stock_medicaments', { code_produit: code })).fiche?.id as string);
    const r = await supprimerFiches(chemin, 'stock_medicaments', ids.slice(0, 3));
    expect(r).toEqual({ ok: true, supprimes: ids.slice(0, 3) });
    expect((await lireFichesModule(store, 'stock_medicaments', false)).map((f) => f.code_produit)).toEqual(['D']);
    const refus = await ecrireFiche(chemin, 'table_inconnue', { x: 1 });
    expect(refus.ok).toBe(false);
    expect(refus.message).toContain('Table inconnue');
  });
});

describe('writing path on a collaborator device', () => {
  function envoyeur(reponses: ReponseChangement[]) {
    const recus: Changement[] = [];
    return {
      recus,
      envoyer: async (c: Changement) => {
        recus.push(c);
        return reponses.shift() ?? { statut: 'accepte' };
      },
    };
  }

  it.each([
    [{ statut: 'conflit' }, { ok: false, conflit: true, message: 'Conflit détecté : choisissez la version dans la fenêtre de résolution.' }],
    [{ statut: 'hors_ligne' }, { ok: true, message: 'Hors ligne : fiche enregistrée en brouillon et mise en attente de synchronisation.' }],
    [{ statut: 'refuse' }, { ok: false, message: "Enregistrement refusé par l'appareil maître." }],
    [{ statut: 'refuse', message: 'Rôle insuffisant.' }, { ok: false, message: 'Rôle insuffisant.' }],
    [{ statut: 'accepte' }, { ok: true }],
  ] as const)('answer %o gives %o', async (reponse, attendu) => {
    const e = envoyeur([reponse]);
    const r = await ecrireFiche({ store: null, identifiant: 'x', formation: false, envoyeur: e.envoyer }, 'ventes_comptoir', { id: 'v1', quantite: 2 }, { version: 3, op_uuid: 'o3' });
    expect(r).toMatchObject(attendu);
    expect(e.recus[0]).toMatchObject({ type: 'upsert', table: 'ventes_comptoir', base_version: 3 });
    expect(e.recus[0].record).toMatchObject({ id: 'v1', version_enregistrement: 4, est_formation: false, quantite: 2 });
  });

  it('stops a group delete at the first refusal, keeping those sent before', async () => {
    const e = envoyeur([{ statut: 'accepte' }, { statut: 'hors_ligne' }, { statut: 'refuse' }]);
    const r = await supprimerFiches({ store: null, identifiant: 'x', formation: false, envoyeur: e.envoyer }, 't', ['a', 'b', 'c', 'd']);
    expect(r).toEqual({ ok: false, supprimes: ['a', 'b'], message: "Suppression refusée par l'appareil maître." });
    expect(e.recus.map((c) => c.id)).toEqual(['a', 'b', 'c']);
  });

  it('a group delete goes on past a record in conflict (left to the conflict dialog) and says so', async () => {
    const e = envoyeur([{ statut: 'accepte' }, { statut: 'conflit', message: 'Conflit de version détecté (HTTP 409) : choisissez la version à conserver.' }, { statut: 'accepte' }]);
    const r = await supprimerFiches({ store: null, identifiant: 'x', formation: false, envoyeur: e.envoyer }, 't', ['a', 'b', 'c']);
    expect(r).toEqual({ ok: false, supprimes: ['a', 'c'], message: 'Conflit de version détecté (HTTP 409) : choisissez la version à conserver.' });
  });
});

describe('training on a collaborator device', () => {
  let store: RecordStore;
  beforeEach(async () => {
    store = await RecordStore.ouvrir({ fabrique: new IDBFactory() });
  });
  afterEach(() => store.fermer());

  function envoyeurSurveille() {
    const recus: Changement[] = [];
    return { recus, envoyer: async (c: Changement): Promise<ReponseChangement> => (recus.push(c), { statut: 'accepte' }) };
  }

  it('keeps training saves and deletions in the device’s own database and never hands them to the change sender', async () => {
    const e = envoyeurSurveille();
    const chemin = { store, identifiant: 'awa', formation: true, envoyeur: e.envoyer };
    const cree = await ecrireFiche(chemin, 'stock_medicaments', { code_produit: 'EXO-1' });
    expect(cree.ok).toBe(true);
    await ecrireFiche(chemin, 'stock_medicaments', { id: cree.fiche?.id, code_produit: 'EXO-1b' }, lectureDe(cree.fiche!));
    expect((await store.lireTable('stock_medicaments')).map((f) => [f.code_produit, f.est_formation])).toEqual([['EXO-1b', true]]);
    expect(await store.lireJournal()).toEqual([]);

    expect(await supprimerFiches(chemin, 'stock_medicaments', [cree.fiche?.id as string])).toMatchObject({ ok: true });
    expect(await store.lireTable('stock_medicaments')).toEqual([]);
    expect((await store.lireJournal()).map((j) => j.action)).toEqual(['SUPPRESSION_GROUPEE']);
    expect(e.recus).toEqual([]);
  });

  it('sends real saves and deletions to the main device without touching the device’s own database', async () => {
    const e = envoyeurSurveille();
    const chemin = { store, identifiant: 'awa', formation: false, envoyeur: e.envoyer };
    await ecrireFiche(chemin, 'stock_medicaments', { code_produit: 'REEL-1' });
    await supprimerFiches(chemin, 'stock_medicaments', ['x']);
    expect(e.recus.map((c) => c.type)).toEqual(['upsert', 'delete']);
    expect(await store.lireTable('stock_medicaments')).toEqual([]);
    expect(await store.lireJournal()).toEqual([]);
  });
});

describe('quick creation checks', () => {
  it('asks for every required stock field, beyond the first six', () => {
    expect(champsCreationRapide(moduleStock).map((c) => c.cle)).toEqual([
      'code_produit',
      'designation_med',
      'classe_therapeutique',
      'numero_lot',
      'date_peremption',
      'emplacement_rayon',
      'quantite_stock',
      'seuil_alerte',
      'prix_unitaire',
      'statut',
    ]);
  });

  it.each([
    [{}, 'Le champ « Médicament & Dosage » est obligatoire.'],
    [{ designation_med: 'X', numero_lot: 'L', emplacement_rayon: 'R' }, 'Le champ « Quantité boîtes » est obligatoire.'],
    [
      { designation_med: 'X', numero_lot: 'L', emplacement_rayon: 'R', date_peremption: '31/02/2026' },
      'Date péremption : La date 31/02/2026 n\'existe pas dans le calendrier.',
    ],
    [
      { designation_med: 'X', numero_lot: 'L', emplacement_rayon: 'R', quantite_stock: -1, seuil_alerte: 1, prix_unitaire: 5 },
      'Le champ « Quantité boîtes » ne peut pas être négatif.',
    ],
    [{ designation_med: 'X', numero_lot: 'L', emplacement_rayon: 'R', quantite_stock: 0, seuil_alerte: 1, prix_unitaire: 5 }, null],
  ])('defaults overlaid with %o give %j', (saisie, erreur) => {
    expect(premiereErreurCreationRapide(moduleStock, { ...valeursParDefaut(moduleStock), ...saisie })).toBe(erreur);
  });
});
