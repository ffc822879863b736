import { describe, expect, it } from 'vitest';
import { ouvrirStoreDeTest } from '../engine/baseDeTest';
import { CLE_META_CONFLITS, type ConflitSynchronisation } from './conflits';
import { ajouterConflitsAppareil, listeConflitsAppareil } from './conflitsAppareil';

const conflit = (id: string): ConflitSynchronisation => ({
  table: 'ventes_comptoir',
  id,
  local: { id, quantite: 1 },
  distant: { id, quantite: 2 },
  source: 'paquet',
});

describe('the main device conflict list', () => {
  it('is one instance per database, loaded before the first append, and stored', async () => {
    const { store } = await ouvrirStoreDeTest();
    await store.ecrireMeta(CLE_META_CONFLITS, [conflit('reporte')]);
    const liste = await listeConflitsAppareil(store);
    const vus: number[] = [];
    liste.abonner((l) => vus.push(l.length));

    expect(await ajouterConflitsAppareil(store, [conflit('nouveau')])).toBe(true);
    expect(await listeConflitsAppareil(store)).toBe(liste);
    expect(vus).toEqual([2]);
    expect(((await store.lireMeta(CLE_META_CONFLITS)) as ConflitSynchronisation[]).map((c) => c.id)).toEqual(['reporte', 'nouveau']);

    const autre = await ouvrirStoreDeTest();
    expect((await listeConflitsAppareil(autre.store)).liste).toEqual([]);
    store.fermer();
    autre.store.fermer();
  });
});
