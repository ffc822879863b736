import { describe, expect, it } from 'vitest';
import { ouvrirStoreDeTest } from '../engine/baseDeTest';
import { CLE_META_CONFLITS, listeConflitsPrincipale, type ConflitSynchronisation } from './conflits';
import { ajouterConflitsAppareil } from './conflitsAppareil';

const conflit = (id: string): ConflitSynchronisation => ({
  table: 'ventes_comptoir',
  id,
  local: { id, quantite: 1 },
  distant: { id, quantite: 2 },
  source: 'paquet',
});

const stockes = async (store: Awaited<ReturnType<typeof ouvrirStoreDeTest>>['store']) =>
  ((await store.lireMeta(CLE_META_CONFLITS)) as ConflitSynchronisation[]).map((c) => c.id);

describe('conflicts appended on the main device', () => {
  it('reach the shared list after the deferred ones, and are stored', async () => {
    const { store } = await ouvrirStoreDeTest();
    await store.ecrireMeta(CLE_META_CONFLITS, [conflit('reporte')]);
    const liste = listeConflitsPrincipale(store);
    const vus: number[] = [];
    liste.abonner((l) => vus.push(l.length));

    expect(await ajouterConflitsAppareil(store, [conflit('nouveau')])).toBe(true);
    expect(liste.liste.map((c) => c.id)).toEqual(['reporte', 'nouveau']);
    expect(vus.at(-1)).toBe(2);
    expect(await stockes(store)).toEqual(['reporte', 'nouveau']);
    store.fermer();
  });

  it('never reload a list that holds conflicts: the objects the dialog holds stay in it', async () => {
    const { store } = await ouvrirStoreDeTest();
    const liste = listeConflitsPrincipale(store);
    await liste.charger();
    await liste.ajouter([conflit('a')]);
    const tete = liste.liste[0];
    await ajouterConflitsAppareil(store, [conflit('b')]);
    expect(liste.liste[0]).toBe(tete);
    expect(await liste.retirer(tete)).toBe(true);
    expect(await stockes(store)).toEqual(['b']);
    store.fermer();
  });
});
