import { IDBObjectStore as FDBObjectStore } from 'fake-indexeddb';
import { describe, expect, it, vi } from 'vitest';
import { storesDeTest, type StoreDeTest } from './baseDeTest';
import {
  messagePaquetTropAncien,
  exporterPaquet,
  fusionnerTable,
  importerPaquet,
  MESSAGE_PAQUET_INVALIDE,
  nomFichierPaquet,
  type ConflitPaquet,
  type StockagePaquet,
} from './paquet';
import type { Fiche } from './types';

const T0 = '2026-11-28T09:15:02.417Z';

const appareil = storesDeTest(T0);

/** A record as the store keeps it. */
function fiche(id: string, version: number, valeurs: Record<string, unknown> = {}): Fiche {
  return {
    id,
    op_uuid: `op-${id}-${version}`,
    version_enregistrement: version,
    cree_le: T0,
    modifie_le: T0,
    est_exemple: false,
    est_formation: false,
    nom_client: 'Mme Okemba',
    quantite: 2,
    ...valeurs,
  } as Fiche;
}

describe('fusionnerTable', () => {
  // The local record: second change of v1, based on the first.
  const locale = fiche('v1', 2, { op_uuid_base: 'op-v1-1' });
  const cas: { nom: string; locales: Fiche[]; distante: Fiche; supprimes?: string[]; attendu: 'ajoute' | 'remplace' | 'conflit' | 'rien' }[] = [
    { nom: 'record the device lacks', locales: [], distante: fiche('v1', 1), attendu: 'ajoute' },
    {
      nom: 'based on the local change (the other side changed it once more)',
      locales: [locale],
      distante: fiche('v1', 3, { nom_client: 'M. Mabiala', op_uuid_base: 'op-v1-2' }),
      attendu: 'remplace',
    },
    {
      nom: 'both changed: the other side more often, from an older change (higher version is not enough)',
      locales: [locale],
      distante: fiche('v1', 4, { quantite: 5, op_uuid: 'op-a-4', op_uuid_base: 'op-a-3' }),
      attendu: 'conflit',
    },
    {
      nom: 'both changed to the same version number',
      locales: [locale],
      distante: fiche('v1', 2, { nom_client: 'M. Mabiala', op_uuid: 'op-b-2', op_uuid_base: 'op-v1-1' }),
      attendu: 'conflit',
    },
    { nom: 'the local record is based on the incoming one', locales: [locale], distante: fiche('v1', 1, { nom_client: 'Ancien' }), attendu: 'rien' },
    {
      nom: 'a lower version from another branch is still a conflict',
      locales: [locale],
      distante: fiche('v1', 1, { nom_client: 'Autre', op_uuid: 'op-x-1' }),
      attendu: 'conflit',
    },
    { nom: 'the same change', locales: [locale], distante: fiche('v1', 2, { op_uuid_base: 'op-v1-1' }), attendu: 'rien' },
    {
      nom: 'same content, only bookkeeping differs (examples seeded at different times)',
      locales: [locale],
      distante: fiche('v1', 7, { op_uuid: 'autre', op_uuid_base: 'x', modifie_le: '2026-12-01T08:00:00.000Z', cree_le: '2026-12-01T08:00:00.000Z' }),
      attendu: 'rien',
    },
    { nom: 'a record this device deleted does not come back', locales: [], distante: fiche('v1', 5), supprimes: ['ventes_comptoir|v1'], attendu: 'rien' },
    { nom: 'examples do not travel', locales: [], distante: fiche('ex-module2-1', 1, { est_exemple: true }), attendu: 'rien' },
  ];
  for (const c of cas) {
    it(c.nom, () => {
      const f = fusionnerTable(c.locales, [c.distante], 'ventes_comptoir', new Set(c.supprimes ?? []));
      const obtenu = f.ajoutes.length ? 'ajoute' : f.remplaces.length ? 'remplace' : f.conflits.length ? 'conflit' : 'rien';
      expect(obtenu).toBe(c.attendu);
      expect(f.ajoutes.length + f.remplaces.length + f.conflits.length).toBe(c.attendu === 'rien' ? 0 : 1);
      if (c.attendu === 'conflit') {
        expect(f.conflits[0]).toEqual({ table: 'ventes_comptoir', id: 'v1', local: c.locales[0], distant: c.distante, source: 'paquet' });
      }
    });
  }

  it('keeps the package order, counts a repeated id once and leaves local records the package does not hold', () => {
    const f = fusionnerTable(
      [fiche('a', 1), fiche('b', 1)],
      [fiche('c', 1), fiche('b', 2, { op_uuid_base: 'op-b-1', quantite: 4 }), fiche('c', 1, { quantite: 9 }), fiche('d', 1)],
      'ventes_comptoir',
    );
    expect(f.ajoutes.map((x) => x.id)).toEqual(['c', 'd']);
    expect(f.remplaces.map((x) => x.id)).toEqual(['b']);
  });
});

/** Exports a device's package and returns the saved file. */
async function exporter(s: StoreDeTest, maintenant = new Date(T0)) {
  const fichiers: { nom: string; type: string; texte: string }[] = [];
  const r = await exporterPaquet(
    s.store,
    async (nom, type, contenu) => {
      fichiers.push({ nom, type, texte: Buffer.from(contenu, 'base64').toString('utf8') });
      return { ok: true, message: `Fichier enregistré dans : /Documents/${nom}` };
    },
    maintenant,
  );
  return { r, fichier: fichiers[0] };
}

async function importer(s: StoreDeTest, texte: string, conflits: ConflitPaquet[] = [], store: StockagePaquet = s.store) {
  return importerPaquet(new Blob([texte]), {
    store,
    utilisateur: 'awa',
    ajouterConflits: async (c) => {
      conflits.push(...c);
      return true;
    },
  });
}

const rapport = (a: number, m: number, s: number, c: number) =>
  `Synchronisation : ${a} ajouté(s), ${m} mis à jour, ${s} supprimé(s), ${c} conflit(s) à arbitrer.`;

const journal = async (s: StoreDeTest) => (await s.store.lireJournal()).map((e) => `${e.action} ${e.cible} ${e.details}`);

describe('exporterPaquet', () => {
  it('writes the format in key order with two-space indentation, without training records or examples', async () => {
    const a = await appareil();
    await a.store.genererExemples('awa');
    const vente = await a.store.enregistrerFiche('ventes_comptoir', { nom_client: 'Mme Okemba' }, 'awa');
    await a.store.enregistrerFiche('ventes_comptoir', { nom_client: 'Exercice' }, 'awa', true);
    await a.store.supprimerFiches('stock_medicaments', ['ex-module1-2'], 'awa');

    const { r, fichier } = await exporter(a, new Date(Date.UTC(2026, 10, 28, 12)));
    expect(fichier.nom).toBe(`sync-xov-${Date.UTC(2026, 10, 28, 12)}.json`);
    expect(fichier.nom).toBe(nomFichierPaquet(new Date(Date.UTC(2026, 10, 28, 12))));
    expect(fichier.type).toBe('application/json');
    expect(r).toEqual({
      ok: true,
      message: `Paquet de synchronisation exporté (incluant 1 suppression(s)). Fichier enregistré dans : /Documents/${fichier.nom}`,
      suppressions: 1,
    });
    const paquet = JSON.parse(fichier.texte);
    expect(fichier.texte).toBe(JSON.stringify(paquet, null, 2));
    expect(Object.keys(paquet)).toEqual(['version_format', 'appareil_emetteur', 'genere_le', 'tables', 'tombstones']);
    expect(paquet.version_format).toBe(1);
    expect(paquet.genere_le).toBe('2026-11-28T12:00:00.000Z');
    expect(paquet.appareil_emetteur).toMatch(/^[0-9a-f]{12}$/);
    expect(Object.keys(paquet.tables)).toEqual(['stock_medicaments', 'ventes_comptoir', 'commandes_grossistes', 'suivi_patients', 'caisse_pharmacie']);
    const ventes = paquet.tables.ventes_comptoir as Fiche[];
    // Examples stay on their device: each seeds its own.
    expect(ventes.map((f) => f.id)).toEqual([vente.id]);
    expect(ventes.find((f) => f.id === vente.id)).toEqual(vente);
    expect(paquet.tables.stock_medicaments.map((f: Fiche) => f.id)).not.toContain('ex-module1-2');
    expect(paquet.tombstones).toEqual([{ table: 'stock_medicaments', id: 'ex-module1-2', deleted_at: T0, deleted_by: 'awa', op_uuid: expect.any(String) }]);

    // The device keeps its identifier from one package to the next.
    expect(JSON.parse((await exporter(a)).fichier.texte).appareil_emetteur).toBe(paquet.appareil_emetteur);
  });

  it('reports only the save message when saving failed', async () => {
    const a = await appareil();
    const r = await exporterPaquet(a.store, async () => ({ ok: false, message: "Échec d'enregistrement Windows : disque plein" }));
    expect(r.ok).toBe(false);
    expect(r.message).toBe("Échec d'enregistrement Windows : disque plein");
  });
});

describe('importerPaquet between two devices', () => {
  it("a device's own package changes nothing", async () => {
    const a = await appareil();
    await a.store.genererExemples('awa');
    await a.store.supprimerFiches('ventes_comptoir', ['ex-module2-1'], 'awa');
    const avant = await journal(a);
    const conflits: ConflitPaquet[] = [];
    const r = await importer(a, (await exporter(a)).fichier.texte, conflits);
    expect(r.message).toBe(rapport(0, 0, 0, 0));
    expect(r.ok).toBe(true);
    expect(conflits).toEqual([]);
    expect(await journal(a)).toEqual(avant);
  });

  it('adds, replaces by descent, deletes and sets aside every record both sides changed; copies keep their versions, no journal entry', async () => {
    const a = await appareil();
    const b = await appareil();
    const commune = await a.store.enregistrerFiche('ventes_comptoir', { id: 'commune', nom_client: 'Mme Okemba', quantite: 1 }, 'awa');
    await a.store.enregistrerFiche('ventes_comptoir', { id: 'deux-fois', nom_client: 'M. Loemba', quantite: 1 }, 'awa');
    await a.store.enregistrerFiche('ventes_comptoir', { id: 'seule-a', nom_client: 'Mme Ndinga' }, 'awa');
    await a.store.enregistrerFiche('stock_medicaments', { id: 'lot-1', designation_med: 'Paracétamol 500 mg' }, 'awa');
    expect((await importer(b, (await exporter(a)).fichier.texte)).message).toBe(rapport(4, 0, 0, 0));
    expect(await b.store.lireFiche('ventes_comptoir', 'commune')).toEqual(commune);
    expect(await journal(b)).toEqual([]);

    // Since that exchange: each side changes "commune" once; A changes the quantity of
    // "deux-fois" twice while B corrects its prescriber once; only A changes "seule-a";
    // A deletes "lot-1", which B changed meanwhile.
    await a.store.enregistrerFiche('ventes_comptoir', { id: 'commune', quantite: 2 }, 'awa');
    await b.store.enregistrerFiche('ventes_comptoir', { id: 'commune', quantite: 3 }, 'ines');
    await a.store.enregistrerFiche('ventes_comptoir', { id: 'deux-fois', quantite: 2 }, 'awa');
    await a.store.enregistrerFiche('ventes_comptoir', { id: 'deux-fois', quantite: 3 }, 'awa');
    const correction = await b.store.enregistrerFiche('ventes_comptoir', { id: 'deux-fois', prescripteur: 'Dr Ibara' }, 'ines');
    const seuleA = await a.store.enregistrerFiche('ventes_comptoir', { id: 'seule-a', statut: 'Encaissé' }, 'awa');
    await b.store.enregistrerFiche('stock_medicaments', { id: 'lot-1', numero_lot: 'L-77' }, 'ines');
    await a.store.supprimerFiches('stock_medicaments', ['lot-1'], 'awa');
    const exercice = await b.store.enregistrerFiche('ventes_comptoir', { nom_client: 'Exercice' }, 'ines', true);
    const journalAvant = await journal(b);

    const conflits: ConflitPaquet[] = [];
    const r = await importer(b, (await exporter(a)).fichier.texte, conflits);
    expect(r.message).toBe(rapport(0, 1, 0, 3));
    expect(await b.store.lireFiche('ventes_comptoir', 'seule-a')).toEqual(seuleA);
    // The other device changed it more often: that does not make its version win.
    expect(await b.store.lireFiche('ventes_comptoir', 'deux-fois')).toEqual(correction);
    expect(await b.store.lireFiche('ventes_comptoir', exercice.id)).toEqual(exercice);
    expect(conflits.map((c) => c.id).sort()).toEqual(['commune', 'deux-fois', 'lot-1']);
    expect(conflits.find((c) => c.id === 'commune')).toMatchObject({ table: 'ventes_comptoir', source: 'paquet', local: { quantite: 3 }, distant: { quantite: 2 } });
    expect(conflits.find((c) => c.id === 'deux-fois')).toMatchObject({ local: { prescripteur: 'Dr Ibara' }, distant: { quantite: 3 } });
    // A deleted the version B had before changing it: B's change is not deleted in silence, the user decides.
    expect(await b.store.lireFiche('stock_medicaments', 'lot-1')).toMatchObject({ numero_lot: 'L-77' });
    expect(conflits.find((c) => c.id === 'lot-1')).toMatchObject({ table: 'stock_medicaments', local: { numero_lot: 'L-77' }, distant: { id: 'lot-1' }, suppression: 'distant' });
    expect(await journal(b)).toEqual(journalAvant);
    expect(await b.store.lireTombstones()).toEqual([]);

    // The other way: A lacks nothing from B but sees the same conflicts from its side, B's
    // change of the record A deleted among them.
    const inverses: ConflitPaquet[] = [];
    const retour = await importer(a, (await exporter(b)).fichier.texte, inverses);
    expect(retour.message).toBe(rapport(0, 0, 0, 3));
    expect(inverses.find((c) => c.id === 'commune')).toMatchObject({ local: { quantite: 2 }, distant: { quantite: 3 } });
    expect(inverses.find((c) => c.id === 'lot-1')).toMatchObject({ local: { id: 'lot-1' }, distant: { numero_lot: 'L-77' }, suppression: 'local' });
    expect(await a.store.lireFiche('stock_medicaments', 'lot-1')).toBeUndefined();
  });

  it('a package older than the deletions remembered is refused, and changes nothing', async () => {
    const a = await appareil();
    const b = await appareil();
    await a.store.enregistrerFiche('ventes_comptoir', { id: 'v', nom_client: 'Mme Okemba' }, 'awa');
    const paquet = JSON.parse((await exporter(a)).fichier.texte);
    paquet.genere_le = '2023-01-15T08:00:00.000Z';
    const r = await importer(b, JSON.stringify(paquet));
    expect(r.ok).toBe(false);
    expect(r.message).toBe(messagePaquetTropAncien('2023-01-15T08:00:00.000Z'));
    expect(r.message).toMatch(/^Paquet trop ancien \(généré le 15\/01\/2023\)/);
    expect(await b.store.lireTable('ventes_comptoir')).toEqual([]);
  });

  it('a deleted record does not come back from an older package, and a package never carries a record with its tombstone', async () => {
    const a = await appareil();
    const b = await appareil();
    await a.store.enregistrerFiche('ventes_comptoir', { id: 'v', nom_client: 'Mme Okemba' }, 'awa');
    const ancien = (await exporter(a)).fichier.texte;
    await a.store.supprimerFiches('ventes_comptoir', ['v'], 'awa');
    expect((await importer(a, ancien)).message).toBe(rapport(0, 0, 0, 0));
    expect(await a.store.lireFiche('ventes_comptoir', 'v')).toBeUndefined();
    const paquet = JSON.parse((await exporter(a)).fichier.texte);
    expect(paquet.tables.ventes_comptoir).toEqual([]);
    expect(paquet.tombstones.map((t: { id: string }) => t.id)).toEqual(['v']);

    // A crafted package holding both: the deletion wins on the receiving device.
    const lesDeux = JSON.stringify({ tables: { ventes_comptoir: [fiche('w', 1)] }, tombstones: [{ table: 'ventes_comptoir', id: 'w', deleted_at: T0, deleted_by: 'x' }] });
    expect((await importer(b, lesDeux)).message).toBe(rapport(0, 0, 0, 0));
    expect(await b.store.lireFiche('ventes_comptoir', 'w')).toBeUndefined();
  });

  it('"Effacer les exemples" then an import of a package that holds examples: they do not come back', async () => {
    const a = await appareil();
    await a.store.genererExemples('awa');
    const ancienFormat = await exporter(a);
    const paquet = JSON.parse(ancienFormat.fichier.texte);
    // A package written before examples stayed home holds them.
    paquet.tables.stock_medicaments = await a.store.lireTable('stock_medicaments');
    const b = await appareil();
    await b.store.genererExemples('ines');
    await b.store.effacerExemples('ines');
    expect((await importer(b, JSON.stringify(paquet))).message).toBe(rapport(0, 0, 0, 0));
    expect(await b.store.lireTable('stock_medicaments')).toEqual([]);
  });

  it('refuses crafted records: training flag, example flag on a real record, huge version, foreign tombstones', async () => {
    const b = await appareil();
    const reel = await b.store.enregistrerFiche('stock_medicaments', { id: 'lot-reel', designation_med: 'Amoxicilline', quantite_stock: 40 }, 'ines');
    const vraies = Array.from({ length: 5 }, (_, i) => `vraie-${i}`);
    await b.store.supprimerFiches('ventes_comptoir', vraies, 'ines');
    const base = { op_uuid_base: reel.op_uuid, cree_le: T0, modifie_le: T0 };
    const paquet = {
      tables: {
        stock_medicaments: [
          { ...reel, ...base, op_uuid: 'c1', version_enregistrement: 2, est_formation: true, quantite_stock: 1 },
          { id: 'lot-nouveau', op_uuid: 'c2', version_enregistrement: 1e300, designation_med: 'X' },
          { id: 'lot-nouveau-2', op_uuid: 'c3', version_enregistrement: 1, est_formation: true, quantite_stock: 'beaucoup' },
          { id: 'lot-nouveau-3', op_uuid: 'c4', version_enregistrement: 1, est_exemple: true, designation_med: 'Y' },
          { ...reel, op_uuid: 'c5', version_enregistrement: 1, est_exemple: true, designation_med: 'Z' },
        ],
      },
      tombstones: Array.from({ length: 2000 }, (_, i) => ({ table: 'comptes', id: `c${i}`, deleted_at: T0, deleted_by: 'x' })),
    };
    const r = await importer(b, JSON.stringify(paquet));
    expect(r.message).toBe(`${rapport(0, 1, 0, 0)} 2 fiche(s) invalide(s) ignorée(s).`);
    // Replaced (it was based on the local change) but kept among the real records.
    expect(await b.store.lireFiche('stock_medicaments', 'lot-reel')).toMatchObject({ est_formation: false, est_exemple: false, quantite_stock: 1 });
    for (const id of ['lot-nouveau', 'lot-nouveau-2', 'lot-nouveau-3']) expect(await b.store.lireFiche('stock_medicaments', id)).toBeUndefined();
    expect((await b.store.lireTombstones()).map((t) => t.id)).toEqual(vraies);
    // Still erasable as examples: nothing.
    expect(await b.store.effacerExemples('ines')).toBe(0);
  });

  it('training records are never overwritten unless the package holds one with the same id', async () => {
    const a = await appareil();
    const b = await appareil();
    const exercice = await b.store.enregistrerFiche('ventes_comptoir', { id: 'exercice', nom_client: 'Exercice' }, 'ines', true);
    const memeId = await b.store.enregistrerFiche('ventes_comptoir', { id: 'meme-id', nom_client: 'Exercice 2' }, 'ines', true);
    await a.store.enregistrerFiche('ventes_comptoir', { id: 'reelle', nom_client: 'Mme Okemba' }, 'awa');
    await a.store.enregistrerFiche('ventes_comptoir', { id: 'meme-id', nom_client: 'M. Loemba' }, 'awa');
    await a.store.enregistrerFiche('ventes_comptoir', { id: 'meme-id', nom_client: 'M. Mabiala' }, 'awa');
    expect((await importer(b, (await exporter(a)).fichier.texte)).message).toBe(rapport(1, 1, 0, 0));
    expect(await b.store.lireFiche('ventes_comptoir', 'exercice')).toEqual(exercice);
    expect(await b.store.lireFiche('ventes_comptoir', 'meme-id')).toMatchObject({ nom_client: 'M. Mabiala', est_formation: false, version_enregistrement: 2 });
    expect(memeId.est_formation).toBe(true);
  });
});

/** The device's store with another way of writing the package's records. */
function avecEcriture(s: StoreDeTest, ecrire: StockagePaquet['ecrireLot']): StockagePaquet {
  return {
    lireTable: (t) => s.store.lireTable(t),
    lireTombstones: () => s.store.lireTombstones(),
    appliquerTombstones: (l, u) => s.store.appliquerTombstones(l, u),
    lireMeta: (c) => s.store.lireMeta(c),
    ecrireMeta: (c, v) => s.store.ecrireMeta(c, v),
    ecrireLot: ecrire,
  };
}

describe('importerPaquet: files and failures', () => {
  it.each([
    ['not JSON', 'sync-xov ;;'],
    ['a JSON list', '[]'],
    ['a record without id', JSON.stringify({ tables: { ventes_comptoir: [{ nom_client: 'x' }] }, tombstones: [{ table: 'ventes_comptoir', id: 'v' }] })],
    ['invalid UTF-8', new Uint8Array([0x7b, 0xff, 0x7d])],
  ])('%s: "Fichier de synchronisation invalide." and nothing changes', async (_nom, contenu) => {
    const b = await appareil();
    await b.store.enregistrerFiche('ventes_comptoir', { id: 'v', nom_client: 'Mme Okemba' }, 'ines');
    const r = await importerPaquet(new Blob([contenu]), { store: b.store, utilisateur: 'ines', ajouterConflits: async () => true });
    expect(r).toMatchObject({ ok: false, message: MESSAGE_PAQUET_INVALIDE });
    expect(await b.store.lireFiche('ventes_comptoir', 'v')).toBeDefined();
    expect(await b.store.lireTombstones()).toEqual([]);
  });

  it('a package without tables or without tombstones is valid; a byte order mark is accepted', async () => {
    const b = await appareil();
    await b.store.enregistrerFiche('ventes_comptoir', { id: 'v', nom_client: 'Mme Okemba' }, 'ines');
    const tombe = { table: 'ventes_comptoir', id: 'v', deleted_at: T0, deleted_by: 'awa' };
    expect((await importer(b, '\uFEFF' + JSON.stringify({ version_format: 1, tombstones: [tombe] }))).message).toBe(rapport(0, 0, 1, 0));
    expect((await importer(b, JSON.stringify({ tables: { ventes_comptoir: [fiche('w', 1)] } }))).message).toBe(rapport(1, 0, 0, 0));
  });

  it('a storage failure stops the import without claiming success; what was done stays and its conflicts are kept', async () => {
    const a = await appareil();
    const b = await appareil();
    await a.store.enregistrerFiche('stock_medicaments', { id: 'lot-1', designation_med: 'Amoxicilline' }, 'awa');
    await a.store.enregistrerFiche('ventes_comptoir', { id: 'v-conflit', quantite: 1 }, 'awa');
    await a.store.enregistrerFiche('ventes_comptoir', { id: 'v-nouvelle', quantite: 1 }, 'awa');
    await a.store.enregistrerFiche('commandes_grossistes', { id: 'cmd-1', quantite: 1 }, 'awa');
    await a.store.supprimerFiches('suivi_patients', ['pat-1'], 'awa');
    await b.store.enregistrerFiche('suivi_patients', { id: 'pat-1', nom_patient: 'Mme Okemba' }, 'ines');
    await b.store.enregistrerFiche('ventes_comptoir', { id: 'v-conflit', quantite: 5 }, 'ines');

    // The disk fills up while the orders are written.
    const panne = avecEcriture(b, async (table, demandes, options) => {
      if (table === 'commandes_grossistes') throw new DOMException('Quota dépassé', 'QuotaExceededError');
      return b.store.ecrireLot(table, demandes, options);
    });
    const conflits: ConflitPaquet[] = [];
    const r = await importer(b, (await exporter(a)).fichier.texte, conflits, panne);
    expect(r.ok).toBe(false);
    expect(r.message).not.toMatch(/^Synchronisation :/);
    expect(r.message).toBe(
      "Synchronisation interrompue par une erreur d'enregistrement (Quota dépassé). Déjà appliqué : 2 ajouté(s), 0 mis à jour, 1 supprimé(s), 1 conflit(s) à arbitrer.",
    );
    expect(conflits.map((c) => c.id)).toEqual(['v-conflit']);
    expect(await b.store.lireFiche('ventes_comptoir', 'v-nouvelle')).toBeDefined();
    expect(await b.store.lireFiche('suivi_patients', 'pat-1')).toBeUndefined();
    expect(await b.store.lireFiche('commandes_grossistes', 'cmd-1')).toBeUndefined();
  });

  it("a table's writes are one transaction: a record the store refuses leaves none of that table", async () => {
    const b = await appareil();
    const paquet = JSON.stringify({ tables: { ventes_comptoir: [fiche('bonne', 1), fiche('bonne-2', 1)] } });
    // The second put fails inside the transaction, as a full disk would.
    const poser = FDBObjectStore.prototype.put;
    let n = 0;
    vi.spyOn(FDBObjectStore.prototype, 'put').mockImplementation(function (this: InstanceType<typeof FDBObjectStore>, ...args) {
      if (this.name === 'ventes_comptoir' && ++n === 2) throw new DOMException('Quota dépassé', 'QuotaExceededError');
      return poser.apply(this, args);
    });
    const refus = b.store;
    const r = await importer(b, paquet, [], refus);
    vi.restoreAllMocks();
    expect(r.ok).toBe(false);
    expect(await b.store.lireTable('ventes_comptoir')).toEqual([]);
  });
});
