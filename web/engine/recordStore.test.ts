import { describe, expect, it, vi } from 'vitest';
import { IDBObjectStore as FDBObjectStore } from 'fake-indexeddb';
import { storesDeTest, type StoreDeTest } from './baseDeTest';
import { NOM_BASE, VERSION_BASE } from './base';
import type { Fiche, Tombstone } from './types';
import { HORIZON_TOMBSTONES_JOURS } from './tombstones';

const UUID_V4 = /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/;
const T0 = '2026-11-28T09:15:02.417Z';
const T1 = '2026-11-28T10:00:00.000Z';

const ouvrir = storesDeTest(T0);

const actions = async ({ store }: StoreDeTest) => (await store.lireJournal()).map((e) => [e.action, e.cible, e.details]);

describe('database schema', () => {
  it('creates every table with its key and indexes', async () => {
    const s = await ouvrir();
    const db = await s.brut();
    expect([db.name, db.version]).toEqual([NOM_BASE, VERSION_BASE]);
    expect(NOM_BASE).toBe('talmeo_com_talmeo_verolan');
    const tx = db.transaction([...db.objectStoreNames], 'readonly');
    const schema = Object.fromEntries(
      [...db.objectStoreNames].map((nom) => {
        const store = tx.objectStore(nom);
        return [nom, [store.keyPath, ...[...store.indexNames].sort()]];
      }),
    );
    expect(schema).toEqual({
      comptes: ['id', 'actif', 'identifiant', 'role'],
      parametres: ['cle'],
      journal: ['id', 'action', 'cible', 'horodatage', 'horodatage_ordre'],
      meta: ['cle'],
      formation: ['id', 'apprenant_id', 'etat', 'module_id'],
      stock_medicaments: ['id', 'code_produit', 'cree_le', 'date_peremption', 'designation_med', 'est_exemple', 'est_formation', 'numero_lot'],
      ventes_comptoir: ['id', 'code_produit', 'cree_le', 'date_vente', 'est_exemple', 'est_formation', 'nom_client', 'numero_vente'],
      commandes_grossistes: ['id', 'code_produit', 'cree_le', 'date_commande', 'est_exemple', 'est_formation', 'nom_grossiste', 'numero_commande'],
      suivi_patients: ['id', 'code_patient', 'cree_le', 'est_exemple', 'est_formation', 'nom_patient', 'organisme_mutuelle', 'profil_patient'],
      caisse_pharmacie: ['id', 'cree_le', 'date_mvt', 'est_exemple', 'est_formation', 'reference_mvt', 'rubrique_officine', 'type_mouvement'],
      mouvements_stock: ['id', 'horodatage', 'lot_id', 'vente_id'],
    });
    const cheminsIndex = [...db.objectStoreNames].flatMap((nom) =>
      [...tx.objectStore(nom).indexNames].map((index) => [index, tx.objectStore(nom).index(index).keyPath]),
    );
    for (const [index, chemin] of cheminsIndex) {
      expect(chemin).toEqual(index === 'horodatage_ordre' ? ['horodatage', 'ordre'] : index);
    }
    db.close();
  });
});

describe('enregistrerFiche', () => {
  it('creates a record with its common fields and a CREATION entry', async () => {
    const s = await ouvrir();
    const fiche = await s.store.enregistrerFiche('stock_medicaments', { code_produit: 'PRD-1', quantite_stock: 4 }, 'awa');
    expect(fiche).toMatchObject({
      code_produit: 'PRD-1',
      quantite_stock: 4,
      version_enregistrement: 1,
      cree_le: T0,
      modifie_le: T0,
      est_exemple: false,
      est_formation: false,
    });
    expect(fiche.id).toMatch(UUID_V4);
    expect(fiche.op_uuid).toMatch(UUID_V4);
    expect(await s.store.lireFiche('stock_medicaments', fiche.id)).toEqual(fiche);
    const [entree] = await s.store.lireJournal();
    expect(entree).toMatchObject({ utilisateur: 'awa', action: 'CREATION', cible: `stock_medicaments:${fiche.id}`, details: 'version=1' });
  });

  it('applies a write carrying the same op_uuid only once', async () => {
    const s = await ouvrir();
    const valeurs = { id: 'v1', op_uuid: 'op-1', nom_client: 'M. A' };
    const premiere = await s.store.enregistrerFiche('ventes_comptoir', valeurs, 'awa');
    s.regler(T1);
    const seconde = await s.store.enregistrerFiche('ventes_comptoir', { ...valeurs, nom_client: 'ignoré' }, 'awa');
    expect(seconde).toEqual(premiere);
    expect(seconde.version_enregistrement).toBe(1);
    expect(await actions(s)).toEqual([['CREATION', 'ventes_comptoir:v1', 'version=1']]);
  });

  it('versions a second write without op_uuid as a MODIFICATION', async () => {
    const s = await ouvrir();
    const valeurs = { id: 'v1', nom_client: 'M. A' };
    await s.store.enregistrerFiche('ventes_comptoir', valeurs, 'awa');
    s.regler(T1);
    const seconde = await s.store.enregistrerFiche('ventes_comptoir', valeurs, 'koffi');
    expect(seconde).toMatchObject({ version_enregistrement: 2, cree_le: T0, modifie_le: T1 });
    expect(await actions(s)).toEqual([
      ['CREATION', 'ventes_comptoir:v1', 'version=1'],
      ['MODIFICATION', 'ventes_comptoir:v1', 'version=2'],
    ]);
  });

  it('keeps stored fields absent from a partial write and overrides the common fields', async () => {
    const s = await ouvrir();
    await s.store.enregistrerFiche('suivi_patients', { id: 'ex-module4-1', nom_patient: 'Mme B', telephone: '+242 06 000 00 00', est_exemple: true }, 'awa');
    s.regler(T1);
    const fiche = await s.store.enregistrerFiche(
      'suivi_patients',
      { id: 'ex-module4-1', telephone: '+242 05 111 11 11', cree_le: '1999-01-01T00:00:00.000Z', version_enregistrement: 40, modifie_le: 'x', est_formation: true },
      'awa',
    );
    expect(fiche).toMatchObject({
      nom_patient: 'Mme B',
      telephone: '+242 05 111 11 11',
      cree_le: T0,
      modifie_le: T1,
      version_enregistrement: 2,
      est_exemple: true,
      est_formation: false,
    });
  });

  it('writes training records without journal entries and without clearing tombstones', async () => {
    const s = await ouvrir();
    await s.store.supprimerFiches('stock_medicaments', ['f1'], 'awa');
    const fiche = await s.store.enregistrerFiche('stock_medicaments', { id: 'f1' }, 'awa', true);
    expect(fiche.est_formation).toBe(true);
    expect((await s.store.lireTombstones()).map((t) => t.id)).toEqual(['f1']);
    expect((await actions(s)).map((a) => a[0])).toEqual(['SUPPRESSION_GROUPEE']);
  });

  it('removes the tombstone of a record written again after its deletion', async () => {
    const s = await ouvrir();
    await s.store.supprimerFiches('stock_medicaments', ['a', 'b'], 'awa');
    await s.store.supprimerFiches('ventes_comptoir', ['a'], 'awa');
    const recree = await s.store.enregistrerFiche('stock_medicaments', { id: 'a' }, 'awa');
    expect(recree.version_enregistrement).toBe(1);
    expect((await s.store.lireTombstones()).map((t) => `${t.table}|${t.id}`)).toEqual(['stock_medicaments|b', 'ventes_comptoir|a']);
  });

  it('refuses a table that is not a module table', async () => {
    const s = await ouvrir();
    await expect(s.store.enregistrerFiche('comptes', { id: 'x' }, 'awa')).rejects.toThrow('Table inconnue : comptes');
    await expect(s.store.supprimerFiches('journal', ['x'], 'awa')).rejects.toThrow('Table inconnue : journal');
  });
});

describe('supprimerFiches and tombstones', () => {
  it('deletes, leaves tombstones also for unknown ids and reports the number given', async () => {
    const s = await ouvrir();
    await s.store.enregistrerFiche('caisse_pharmacie', { id: 'c1' }, 'awa');
    const op = (await s.store.lireFiche<Fiche>('caisse_pharmacie', 'c1'))?.op_uuid;
    s.regler(T1);
    expect(await s.store.supprimerFiches('caisse_pharmacie', ['c1', 'absent'], 'koffi')).toBe(2);
    expect(await s.store.lireTable('caisse_pharmacie')).toEqual([]);
    // The tombstone names the version it deleted.
    expect(await s.store.lireTombstones()).toEqual([
      { table: 'caisse_pharmacie', id: 'c1', deleted_at: T1, deleted_by: 'koffi', op_uuid: op },
      { table: 'caisse_pharmacie', id: 'absent', deleted_at: T1, deleted_by: 'koffi' },
    ]);
    expect((await actions(s)).at(-1)).toEqual(['SUPPRESSION_GROUPEE', 'caisse_pharmacie', 'nb=2']);
  });

  it('does nothing for an empty id list', async () => {
    const s = await ouvrir();
    expect(await s.store.supprimerFiches('caisse_pharmacie', [], 'awa')).toBe(0);
    expect(await s.store.lireJournal()).toEqual([]);
  });

  it('keeps one tombstone per key in its place, however many, and drops them by age only', async () => {
    const s = await ouvrir();
    const ids = Array.from({ length: 2001 }, (_, i) => `r${i}`);
    await s.store.supprimerFiches('stock_medicaments', ids, 'awa');
    let liste = await s.store.lireTombstones();
    expect(liste).toHaveLength(2001);

    s.regler(T1);
    await s.store.supprimerFiches('stock_medicaments', ['r5'], 'koffi');
    liste = await s.store.lireTombstones();
    expect(liste).toHaveLength(2001);
    expect(liste[5]).toEqual({ table: 'stock_medicaments', id: 'r5', deleted_at: T1, deleted_by: 'koffi' });

    // Two years and a day later, the next deletion leaves only the recent ones.
    s.regler(new Date(Date.parse(T1) + (HORIZON_TOMBSTONES_JOURS + 1) * 24 * 3600 * 1000).toISOString());
    await s.store.supprimerFiches('stock_medicaments', ['neuf'], 'awa');
    expect((await s.store.lireTombstones()).map((t) => t.id)).toEqual(['neuf']);
  });

  it('reads a stored value that is not a list as no tombstones', async () => {
    const s = await ouvrir();
    await s.store.ecrireMeta('tombstones_sync', { pas: 'une liste' });
    expect(await s.store.lireTombstones()).toEqual([]);
    await s.store.supprimerFiches('stock_medicaments', ['x'], 'awa');
    expect((await s.store.lireTombstones()).map((t) => t.id)).toEqual(['x']);
  });

  it('merges received tombstones in place, appends the others and returns the list', async () => {
    const s = await ouvrir();
    await s.store.supprimerFiches('stock_medicaments', ['a', 'b'], 'awa');
    const recus: Tombstone[] = [
      { table: 'stock_medicaments', id: 'a', deleted_at: T1, deleted_by: 'koffi' },
      { table: 'ventes_comptoir', id: 'a', deleted_at: T1, deleted_by: 'koffi' },
    ];
    const liste = await s.store.fusionnerTombstones(recus);
    expect(liste.map((t) => [t.table, t.id, t.deleted_by])).toEqual([
      ['stock_medicaments', 'a', 'koffi'],
      ['stock_medicaments', 'b', 'awa'],
      ['ventes_comptoir', 'a', 'koffi'],
    ]);
    expect(await s.store.lireTombstones()).toEqual(liste);
  });

  it('applies and keeps only received tombstones of module records (text id), journalling the deletions', async () => {
    const s = await ouvrir();
    await s.store.enregistrerFiche('stock_medicaments', { id: 's1' }, 'awa');
    await s.store.enregistrerFiche('ventes_comptoir', { id: 'v1' }, 'awa');
    const recus: Tombstone[] = [
      { table: 'stock_medicaments', id: 's1', deleted_at: T1, deleted_by: 'koffi' },
      { table: 'stock_medicaments', id: 'absent', deleted_at: T1, deleted_by: 'koffi' },
      { table: 'comptes', id: 'v1', deleted_at: T1, deleted_by: 'koffi' },
      { table: 'ventes_comptoir', id: '', deleted_at: T1, deleted_by: 'koffi' },
    ];
    expect(await s.store.appliquerTombstones(recus, 'collab_wifi')).toEqual({ supprimes: 1, conflits: [] });
    expect(await s.store.lireTable('stock_medicaments')).toEqual([]);
    expect(await s.store.lireTable('ventes_comptoir')).toHaveLength(1);
    expect((await s.store.lireTombstones()).map((t) => `${t.table}|${t.id}`)).toEqual([
      'stock_medicaments|s1',
      'stock_medicaments|absent',
    ]);
    const derniere = (await s.store.lireJournal()).at(-1);
    expect(derniere).toMatchObject({ utilisateur: 'collab_wifi', action: 'SYNC_TOMBSTONES', cible: 'sync_locale', details: 'nb=1' });

    expect(await s.store.appliquerTombstones([{ table: 'comptes', id: 'z', deleted_at: T1, deleted_by: 'k' }], 'k')).toEqual({ supprimes: 0, conflits: [] });
    expect(await s.store.appliquerTombstones([], 'k')).toEqual({ supprimes: 0, conflits: [] });
    expect((await s.store.lireJournal()).at(-1)?.id).toBe(derniere?.id);
  });
});

describe('examples', () => {
  it('seeds the examples once, with computed values, and never overwrites an edited one', async () => {
    const s = await ouvrir();
    expect(await s.store.genererExemples('awa')).toBe(15);
    const stock = await s.store.lireFiche('stock_medicaments', 'ex-module1-1');
    expect(stock).toMatchObject({
      code_produit: 'MED-XOV-001',
      valeur_stock: 179200,
      op_uuid: 'op-ex-module1-1',
      version_enregistrement: 1,
      cree_le: T0,
      modifie_le: T0,
      est_exemple: true,
      est_formation: false,
    });
    expect((await s.store.lireFiche('ventes_comptoir', 'ex-module2-2'))?.reste_a_payer).toBe(7200);
    expect(await s.store.lireTombstones()).toEqual([]);

    await s.store.enregistrerFiche('stock_medicaments', { id: 'ex-module1-1', quantite_stock: 1, est_exemple: false }, 'awa');
    await s.store.supprimerFiches('stock_medicaments', ['ex-module1-2'], 'awa');
    expect(await s.store.genererExemples('awa')).toBe(1);
    expect((await s.store.lireFiche('stock_medicaments', 'ex-module1-1'))?.quantite_stock).toBe(1);
    expect(await s.store.genererExemples('awa')).toBe(0);
    expect((await actions(s)).filter((a) => a[0] === 'GENERATION_EXEMPLES')).toEqual([
      ['GENERATION_EXEMPLES', 'tous_modules', 'nb=15'],
      ['GENERATION_EXEMPLES', 'tous_modules', 'nb=1'],
      ['GENERATION_EXEMPLES', 'tous_modules', 'nb=0'],
    ]);
  });

  it('erases only records whose est_exemple is exactly true, without tombstones', async () => {
    const s = await ouvrir();
    await s.store.genererExemples('awa');
    await s.store.enregistrerFiche('stock_medicaments', { id: 'ex-module1-3', est_exemple: false }, 'awa');
    await s.store.enregistrerFiche('ventes_comptoir', { id: 'reelle' }, 'awa');
    await s.store.restaurerTables({ suivi_patients: [{ id: 'bizarre', est_exemple: 'true' }] }, 'awa');
    expect(await s.store.effacerExemples('awa')).toBe(11);
    expect((await s.store.lireTable('stock_medicaments')).map((f) => f.id)).toEqual(['ex-module1-3']);
    expect((await s.store.lireTable('ventes_comptoir')).map((f) => f.id)).toEqual(['reelle']);
    expect(await s.store.lireTable('suivi_patients')).toHaveLength(1);
    expect(await s.store.lireTombstones()).toEqual([]);
    expect((await actions(s)).at(-1)).toEqual(['EFFACEMENT_EXEMPLES', 'tous_modules', 'nb=11']);
  });
});

describe('restaurerTables', () => {
  it('replaces only the tables present as lists, rows unchanged, and stores the profile', async () => {
    const s = await ouvrir();
    await s.store.genererExemples('awa');
    await s.store.ajouterJournal('awa', 'INITIALISATION', 'appareil_maitre', 'Pharmacie du Plateau');
    const avant = await s.store.lireTable('ventes_comptoir');
    const ligne = {
      id: 'ancien',
      op_uuid: 'op-x',
      version_enregistrement: 7,
      cree_le: '2025-01-01T00:00:00.000Z',
      modifie_le: '2025-02-01T00:00:00.000Z',
      est_exemple: false,
      est_formation: true,
      code_produit: 'MED-9',
    };
    const structure = { nomOrganisme: 'Pharmacie du Plateau', devise: 'FCFA' };
    const resultat = await s.store.restaurerTables(
      { application: 'com.talmeo.verolan', structure, stock_medicaments: [ligne], caisse_pharmacie: [], suivi_patients: 'pas une liste' },
      'proprietaire',
    );
    expect(resultat).toEqual({ tablesRestaurees: 2, lignesRestaurees: 1, structure });
    expect(await s.store.lireTable('stock_medicaments')).toEqual([ligne]);
    expect(await s.store.lireTable('caisse_pharmacie')).toEqual([]);
    expect(await s.store.lireTable('ventes_comptoir')).toEqual(avant);
    expect(await s.store.lireTable('suivi_patients')).toHaveLength(3);
    expect(await s.store.lireParametre('structure')).toEqual(structure);
    const journal = await actions(s);
    expect(journal.slice(0, 2).map((a) => a[0])).toEqual(['GENERATION_EXEMPLES', 'INITIALISATION']);
    expect(journal.at(-1)).toEqual(['RESTAURATION_SAUVEGARDE', 'base_locale', 'tables=2;lignes=1']);
  });

  it('leaves the profile alone when the document has none', async () => {
    const s = await ouvrir();
    await s.store.ecrireParametre('structure', { nomOrganisme: 'A' });
    const resultat = await s.store.restaurerTables({ structure: ['pas', 'un objet'] }, 'awa');
    expect(resultat).toEqual({ tablesRestaurees: 0, lignesRestaurees: 0, structure: null });
    expect(await s.store.lireParametre('structure')).toEqual({ nomOrganisme: 'A' });
  });

  it('keeps a table as it was when one of its rows cannot be stored', async () => {
    const s = await ouvrir();
    await s.store.genererExemples('awa');
    await expect(s.store.restaurerTables({ stock_medicaments: [{ id: 'ok' }, { sans: 'id' }] }, 'awa')).rejects.toThrow();
    expect(await s.store.lireTable('stock_medicaments')).toHaveLength(3);
  });
});

describe('one transaction per record operation', () => {
  /** Makes every insert into `journal` fail as a full disk would. */
  function journalPlein() {
    const ajouter = FDBObjectStore.prototype.add;
    vi.spyOn(FDBObjectStore.prototype, 'add').mockImplementation(function (this: InstanceType<typeof FDBObjectStore>, ...args) {
      if (this.name === 'journal') throw new DOMException('Quota dépassé', 'QuotaExceededError');
      return ajouter.apply(this, args);
    });
  }

  it.each([
    ['the journal insert throws', (_s: StoreDeTest) => journalPlein()],
    ['the journal insert fails asynchronously', (s: StoreDeTest) => void s.prochainsUuid.push('journal-1')],
  ])('an upsert writes nothing when %s', async (_cas, saboter) => {
    const s = await ouvrir();
    s.prochainsUuid.push('journal-1');
    await s.store.supprimerFiches('stock_medicaments', ['f1'], 'awa');
    const tombstones = await s.store.lireTombstones();
    saboter(s);
    await expect(s.store.enregistrerFiche('stock_medicaments', { id: 'f1', op_uuid: 'op-1', numero_lot: 'L1' }, 'awa')).rejects.toThrow();
    vi.restoreAllMocks();
    expect(await s.store.lireFiche('stock_medicaments', 'f1')).toBeUndefined();
    expect(await s.store.lireTombstones()).toEqual(tombstones);
    expect(await s.store.lireJournal()).toHaveLength(1);
    expect((await s.store.verifierJournal()).intact).toBe(true);
  });

  it('a group delete writes nothing when the journal insert fails', async () => {
    const s = await ouvrir();
    await s.store.enregistrerFiche('stock_medicaments', { id: 'f1' }, 'awa');
    journalPlein();
    await expect(s.store.supprimerFiches('stock_medicaments', ['f1', 'f2'], 'awa')).rejects.toThrow('Quota dépassé');
    vi.restoreAllMocks();
    expect(await s.store.lireFiche('stock_medicaments', 'f1')).toBeDefined();
    expect(await s.store.lireTombstones()).toEqual([]);
  });

  it('an upsert whose record cannot be stored leaves no journal entry', async () => {
    const s = await ouvrir();
    const valeurs = { id: 'f1', numero_lot: (() => 1) as unknown as string };
    await expect(s.store.enregistrerFiche('stock_medicaments', valeurs, 'awa')).rejects.toThrow();
    expect(await s.store.lireJournal()).toEqual([]);
  });
});
