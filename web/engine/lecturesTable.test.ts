import { describe, expect, it } from 'vitest';
import { storesDeTest, type StoreDeTest } from './baseDeTest';

const ouvrir = storesDeTest('2026-11-28T09:15:02.417Z');

/** Sales written straight into the table (what the list reads is under test, not the write). */
async function semer(s: StoreDeTest, ventes: { id: string; cree_le: string; est_formation?: boolean }[]): Promise<void> {
  const db = await s.brut();
  const tx = db.transaction('ventes_comptoir', 'readwrite');
  for (const v of ventes) void tx.store.put({ est_formation: false, modifie_le: v.cree_le, numero_vente: `N-${v.id}`, ...v });
  await tx.done;
  db.close();
}

const minute = (i: number) => new Date(Date.UTC(2026, 0, 1) + i * 60_000).toISOString();

describe('lireFichesRecentes', () => {
  it.each([
    ['real records, newest created first', false, 3, 1000, ['v8', 'v7', 'v5']],
    ['training records only in training mode', true, 5, 1000, ['v9', 'v6', 'v3', 'v0']],
    ['stops after looking at the allowed number of records', true, 5, 4, ['v9', 'v6']],
    ['nothing asked', false, 0, 1000, []],
  ])('%s', async (_cas, formation, nombre, examen, attendus) => {
    const s = await ouvrir();
    // Ids in an order unrelated to creation: the index, not the key, gives the order.
    await semer(
      s,
      Array.from({ length: 10 }, (_, i) => ({ id: `v${i}`, cree_le: minute(i), est_formation: i % 3 === 0 })).reverse(),
    );
    const lues = await s.store.lireFichesRecentes('ventes_comptoir', nombre, formation, examen);
    expect(lues.map((f) => f.id)).toEqual(attendus);
  });

  it('refuses a table that is not a module table', async () => {
    const s = await ouvrir();
    await expect(s.store.lireFichesRecentes('comptes', 10)).rejects.toThrow('Table inconnue : comptes');
  });
});

describe('lireTableParTranches', () => {
  it.each([
    ['several full slices and a last short one', 10, 3],
    ['exact slices', 9, 3],
    ['one slice larger than the table', 4, 100],
    ['an empty table', 0, 3],
  ])('%s: every record once, in key order, with progress per slice', async (_cas, nombre, taille) => {
    const s = await ouvrir();
    const ventes = Array.from({ length: nombre }, (_, i) => ({ id: `v${String(i).padStart(2, '0')}`, cree_le: minute(i) }));
    await semer(s, ventes);
    const progres: [number, number][] = [];
    const lues = await s.store.lireTableParTranches('ventes_comptoir', taille, (lu, total) => progres.push([lu, total]));
    expect(lues.map((f) => f.id)).toEqual(ventes.map((v) => v.id));
    const attendu: [number, number][] = [];
    for (let lu = taille; lu < nombre + taille; lu += taille) attendu.push([Math.min(lu, nombre), nombre]);
    expect(progres).toEqual(attendu);
  });
});
