import { createHash } from 'node:crypto';
import { describe, expect, it } from 'vitest';
import { storesDeTest, type StoreDeTest } from './baseDeTest';
import { ajouterJournalDans, HASH_INITIAL, lireMaillonsDans, PLAGES_LECTURE, trierMaillons, verifierJournalDans, verifierMaillonsTries } from './journal';
import { TRANCHE_LOT } from './recordStore';
import type { DemandeEcriture } from './ecritureFiche';

const T0 = '2026-11-28T09:15:02.417Z';

const ouvrir = storesDeTest(T0);

function rehacher(e: Record<string, unknown>): string {
  const texte = ['hash_precedent', 'horodatage', 'utilisateur', 'action', 'cible', 'details'].map((k) => e[k]).join('|');
  return createHash('sha256').update(texte, 'utf8').digest('hex');
}

async function remplir(s: StoreDeTest, n: number): Promise<void> {
  for (let i = 0; i < n; i++) {
    s.regler(new Date(Date.parse(T0) + i * 1000).toISOString());
    await s.store.ajouterJournal('awa', 'MAJ_PARAMETRES', 'structure', `entrée ${i}`);
  }
}

/** Stored entries in chain order, through a second connection. */
async function entreesBrutes(s: StoreDeTest) {
  const db = await s.brut();
  const entrees = await db.getAllFromIndex('journal', 'horodatage_ordre');
  return { db, entrees: entrees as Record<string, unknown>[] };
}

describe('ajouterJournal', () => {
  it('chains the first entry to 64 zeros with the SHA-256 of the six fields joined by "|"', async () => {
    const s = await ouvrir();
    const entree = await s.store.ajouterJournal('awa', 'INITIALISATION', 'appareil_maitre', 'Pharmacie Élysée');
    const texte = `${'0'.repeat(64)}|${T0}|awa|INITIALISATION|appareil_maitre|Pharmacie Élysée`;
    expect(entree).toMatchObject({
      horodatage: T0,
      hash_precedent: HASH_INITIAL,
      hash_courant: createHash('sha256').update(texte, 'utf8').digest('hex'),
    });
    expect(entree.id).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
    expect(Object.keys(entree).sort()).toEqual(
      ['action', 'cible', 'details', 'hash_courant', 'hash_precedent', 'horodatage', 'id', 'utilisateur'],
    );
    const suivante = await s.store.ajouterJournal('awa', 'ARRET_WIFI_LOCAL', 'serveur_lan', 'arrete');
    expect(suivante.hash_precedent).toBe(entree.hash_courant);
  });

  it('keeps the append order of entries written within the same millisecond', async () => {
    const s = await ouvrir();
    // Ids in decreasing order: the chain must not follow the primary key.
    s.prochainsUuid.push('f', 'e', 'd', 'c', 'b', 'a');
    for (const n of [1, 2, 3, 4, 5, 6]) await s.store.ajouterJournal('awa', 'MAJ_PARAMETRES', 'structure', `n=${n}`);
    expect((await s.store.lireJournal()).map((e) => e.details)).toEqual(['n=1', 'n=2', 'n=3', 'n=4', 'n=5', 'n=6']);
    expect((await s.store.lireJournalRecent(2)).map((e) => e.details)).toEqual(['n=6', 'n=5']);
    expect(await s.store.verifierJournal()).toEqual({ intact: true, total: 6 });
  });

  it('never chains two concurrent appends to the same predecessor', async () => {
    const s = await ouvrir();
    await Promise.all([
      ...Array.from({ length: 15 }, (_, i) => s.store.ajouterJournal('awa', 'MAJ_PARAMETRES', 'structure', `n=${i}`)),
      ...Array.from({ length: 15 }, (_, i) => s.store.enregistrerFiche('ventes_comptoir', { id: `v${i % 5}` }, 'koffi')),
      s.store.supprimerFiches('stock_medicaments', ['x'], 'awa'),
    ]);
    const entrees = await s.store.lireJournal();
    expect(new Set(entrees.map((e) => e.hash_precedent)).size).toBe(31);
    expect(await s.store.verifierJournal()).toEqual({ intact: true, total: 31 });
  });

  it('keeps time order when the clock is set back', async () => {
    const s = await ouvrir();
    await s.store.ajouterJournal('awa', 'MAJ_PARAMETRES', 'structure', 'avant');
    s.regler('2026-11-27T08:00:00.000Z');
    const apres = await s.store.ajouterJournal('awa', 'MAJ_PARAMETRES', 'structure', 'après');
    expect(apres.horodatage).toBe(T0);
    await s.store.ajouterJournal('awa', 'MAJ_PARAMETRES', 'structure', 'encore');
    expect((await s.store.lireJournal()).map((e) => e.details)).toEqual(['avant', 'après', 'encore']);
    expect((await s.store.verifierJournal()).intact).toBe(true);
  });

  it('shows the 80 latest entries, newest first', async () => {
    const s = await ouvrir();
    await remplir(s, 85);
    const recentes = await s.store.lireJournalRecent();
    expect(recentes).toHaveLength(80);
    expect([recentes[0].details, recentes[79].details]).toEqual(['entrée 84', 'entrée 5']);
    expect(recentes[0]).not.toHaveProperty('ordre');
  });
});

describe('verifierJournal', () => {
  it('reports an empty journal and an intact one with their totals', async () => {
    const s = await ouvrir();
    expect(await s.store.verifierJournal()).toEqual({ intact: true, total: 0 });
    await remplir(s, 3);
    expect(await s.store.verifierJournal()).toEqual({ intact: true, total: 3 });
  });

  type Falsification = (entrees: Record<string, unknown>[], db: Awaited<ReturnType<StoreDeTest['brut']>>) => Promise<unknown>;
  it.each<[string, Falsification, number, number]>([
    ['details of entry 5 changed', (e, db) => db.put('journal', { ...e[5], details: 'nb=999' }), 5, 10],
    ['entry 5 deleted', (e, db) => db.delete('journal', e[5].id as string), 5, 9],
    ['digest of entry 0 forged', (e, db) => db.put('journal', { ...e[0], hash_courant: 'f'.repeat(64) }), 0, 10],
    ['entry 0 edited and re-hashed', (e, db) => db.put('journal', { ...e[0], utilisateur: 'intrus', hash_courant: rehacher({ ...e[0], utilisateur: 'intrus' }) }), 1, 10],
    ['hash_precedent of the first entry changed', (e, db) => db.put('journal', { ...e[0], hash_precedent: '1'.repeat(64) }), 0, 10],
    ['horodatage of entry 7 moved', (e, db) => db.put('journal', { ...e[7], horodatage: '2026-11-28T09:15:09.000Z' }), 7, 10],
    ['an entry inserted after entry 2', (e, db) => db.put('journal', { ...e[2], id: 'faux', ordre: 2.5, horodatage: e[2].horodatage }), 3, 11],
    ['last entry deleted (undetectable)', (e, db) => db.delete('journal', e[9].id as string), -1, 9],
  ])('%s', async (_cas, falsifier, index, total) => {
    const s = await ouvrir();
    await remplir(s, 10);
    const { db, entrees } = await entreesBrutes(s);
    await falsifier(entrees, db);
    db.close();
    const resultat = await s.store.verifierJournal();
    expect(resultat).toEqual(index < 0 ? { intact: true, total } : { intact: false, total, anomalieIndex: index });
  });

  it('walks journals longer than one read batch', async () => {
    const s = await ouvrir();
    // Appended through the store's own journal code, in a few large transactions.
    const brut = await s.brut();
    const contexte = { horloge: () => new Date(T0), uuid: () => crypto.randomUUID() };
    for (let lot = 0; lot < 3; lot++) {
      const tx = brut.transaction(['journal'], 'readwrite');
      for (let i = 0; i < 4000; i++) await ajouterJournalDans(tx, contexte, 'awa', 'CREATION', 'x', `n=${lot * 4000 + i}`);
      await tx.done;
    }
    expect(await s.store.verifierJournal()).toEqual({ intact: true, total: 12000 });
    const entrees = (await brut.getAllFromIndex('journal', 'horodatage_ordre')) as Record<string, unknown>[];
    await brut.put('journal', { ...entrees[10500], details: 'falsifié' });
    brut.close();
    expect(await s.store.verifierJournal()).toEqual({ intact: false, total: 12000, anomalieIndex: 10500 });
  });
});

describe('journal of batch writes', () => {
  it('is the very chain that as many single writes append, and it verifies', async () => {
    // More demands than two steps of a batch and than the single-read limit; one refused on the way.
    const n = TRANCHE_LOT * 2 + 234;
    const demandes: DemandeEcriture[] = Array.from({ length: n }, (_, i) => ({
      valeurs: { id: `v-${i}`, op_uuid: `op-${i}`, numero_vente: `VTE-${i}`, quantite: i === 700 ? 'beaucoup' : (i % 5) + 1 },
      lu: null,
    }));
    const lot = await ouvrir();
    const un = await ouvrir();
    for (const s of [lot, un]) await s.store.ajouterJournal('awa', 'INITIALISATION', 'appareil_maitre', 'x');
    const issues = await lot.store.ecrireLot('ventes_comptoir', demandes, { utilisateur: 'awa', controle: 'types' });
    for (const d of demandes) await un.store.ecrireFiche('ventes_comptoir', d, { utilisateur: 'awa', controle: 'types' });

    expect(issues.filter((i) => i.statut === 'ecrite')).toHaveLength(n - 1);
    const sansId = (entrees: Awaited<ReturnType<typeof lot.store.lireJournal>>) => entrees.map(({ id: _id, ...reste }) => reste);
    const chaine = await lot.store.lireJournal();
    expect(chaine).toHaveLength(n);
    expect(sansId(chaine)).toEqual(sansId(await un.store.lireJournal()));
    // Each digest is the SHA-256 of the six fields, each entry chained to the one before.
    chaine.forEach((e, i) => {
      expect(e.hash_courant).toBe(rehacher(e as unknown as Record<string, unknown>));
      if (i > 0) expect(e.hash_precedent).toBe(chaine[i - 1].hash_courant);
    });
    expect(chaine.slice(1, 3).map((e) => [e.action, e.cible, e.details])).toEqual([
      ['CREATION', 'ventes_comptoir:v-0', 'version=1'],
      ['CREATION', 'ventes_comptoir:v-1', 'version=1'],
    ]);
    expect(await lot.store.verifierJournal()).toEqual({ intact: true, total: n });
  });

  it('tells the progress of a long batch step by step, and a refused "all or nothing" batch writes nothing', async () => {
    const s = await ouvrir();
    const lignes = Array.from({ length: TRANCHE_LOT * 2 + 1 }, (_, i) => ({ valeurs: { numero_vente: `VTE-${i}`, quantite: 1 }, lu: null }));
    const etapes: [number, number][] = [];
    await s.store.ecrireLot('ventes_comptoir', lignes, { utilisateur: 'awa', progression: (f, t) => etapes.push([f, t]) });
    const total = lignes.length;
    expect(etapes).toEqual([[0, total], [TRANCHE_LOT, total], [TRANCHE_LOT * 2, total], [total, total]]);

    const refuse = [...lignes.slice(0, TRANCHE_LOT + 5), { valeurs: { quantite: 'x' }, lu: null }, ...lignes.slice(0, 3)];
    const issues = await s.store.ecrireLot('ventes_comptoir', refuse, { utilisateur: 'awa', controle: 'types', toutOuRien: true });
    expect(issues.map((i) => i.statut).filter((x) => x !== 'ecrite')).toEqual(['refusee']);
    expect(issues).toHaveLength(refuse.length);
    expect(await s.store.compterFiches('ventes_comptoir')).toBe(total);
    expect(await s.store.verifierJournal()).toEqual({ intact: true, total });
  });
});

describe('verification reads every key', () => {
  it.each([
    ['ids below, inside and above the hexadecimal ranges', ['', '!', '0', '00', '01', '0f', '7g', 'f', 'fe', 'ff', 'fff', 'zz', 'Z', 'é']],
    ['UUIDs', Array.from({ length: 40 }, () => crypto.randomUUID())],
  ])('%s', async (_cas, ids) => {
    const s = await ouvrir();
    s.prochainsUuid.push(...ids);
    for (const [n] of ids.entries()) await s.store.ajouterJournal('awa', 'MAJ_PARAMETRES', 'structure', `n=${n}`);
    expect(await s.store.verifierJournal()).toEqual({ intact: true, total: ids.length });
    const { db, entrees } = await entreesBrutes(s);
    await db.put('journal', { ...entrees[ids.length - 2], details: 'falsifié' });
    db.close();
    expect(await s.store.verifierJournal()).toEqual({ intact: false, total: ids.length, anomalieIndex: ids.length - 2 });
  });
});

describe('verification in two halves', () => {
  it.each<[string, (e: Record<string, unknown>[]) => Record<string, unknown> | null]>([
    ['intact', () => null],
    ['details of entry 17 changed', (e) => ({ ...e[17], details: 'nb=999' })],
    ['entry 30 dated like entry 29, with the same order', (e) => ({ ...e[30], horodatage: e[29].horodatage, ordre: e[29].ordre })],
    ['hash_precedent of the first entry changed', (e) => ({ ...e[0], hash_precedent: '1'.repeat(64) })],
  ])('finds what one pass finds: %s', async (_cas, falsifier) => {
    const s = await ouvrir();
    s.prochainsUuid.push(...Array.from({ length: 40 }, () => crypto.randomUUID()));
    await remplir(s, 40);
    const { db, entrees } = await entreesBrutes(s);
    const faux = falsifier(entrees);
    if (faux) await db.put('journal', faux);
    const moitie = PLAGES_LECTURE / 2;
    const parts = [trierMaillons(await lireMaillonsDans(db, 0, moitie)), trierMaillons(await lireMaillonsDans(db, moitie))];
    expect(parts.every((p) => p.length > 0)).toBe(true);
    expect(verifierMaillonsTries(parts)).toEqual(await verifierJournalDans(db));
    db.close();
  });
});
