import { describe, expect, it } from 'vitest';
import { ouvrirStoreDeTest } from '../engine/baseDeTest';
import type { Fiche } from '../engine';
import { CacheTables } from './snapshot';

type Tables = Record<string, Fiche[]>;
const trier = (t: Tables) => Object.fromEntries(Object.entries(t).map(([k, v]) => [k, [...v].sort((a, b) => (a.id < b.id ? -1 : 1))]));

describe('CacheTables', () => {
  it('keeps its slices in step with the database across many records, as a fresh full read sees them', async () => {
    const { store, brut } = await ouvrirStoreDeTest();
    const db = await brut();
    const tx = db.transaction('ventes_comptoir', 'readwrite');
    for (let i = 0; i < 1200; i++) {
      void tx.store.put({ id: `v${String(i).padStart(4, '0')}`, quantite: i, op_uuid: `o${i}`, version_enregistrement: 1, est_formation: false });
    }
    await tx.done;
    db.close();
    await store.ajouterJournal('Patron', 'GENERATION_EXEMPLES', 'tous_modules', 'nb=1200');

    const cache = new CacheTables(store);
    const premier = JSON.parse(await cache.tablesJson()) as Tables;
    expect(premier.ventes_comptoir).toHaveLength(1200);
    for (const id of ['v0003', 'v0700', 'v1199']) await store.enregistrerFiche('ventes_comptoir', { id, quantite: -1 }, 'caisse2');
    await store.enregistrerFiche('ventes_comptoir', { id: 'v9999', quantite: 5 }, 'caisse2');
    await store.enregistrerFiche('stock_medicaments', { id: 's1' }, 'caisse2');
    const lectures = cache.lecturesCompletes;
    const suivant = JSON.parse(await cache.tablesJson()) as Tables;
    expect(cache.lecturesCompletes).toBe(lectures);
    expect(trier(suivant)).toEqual(trier(JSON.parse(await new CacheTables(store).tablesJson()) as Tables));
    expect(suivant.ventes_comptoir.filter((f) => f.quantite === -1).map((f) => f.id)).toEqual(['v0003', 'v0700', 'v1199']);

    // Deletions in two slices, then one of them created again: still what a fresh read sees.
    await store.supprimerFiches('ventes_comptoir', ['v0001', 'v0999'], 'caisse2');
    await store.enregistrerFiche('ventes_comptoir', { id: 'v0001', quantite: 77 }, 'caisse2');
    const apres = JSON.parse(await cache.tablesJson()) as Tables;
    expect(cache.lecturesCompletes).toBe(lectures);
    expect(apres.ventes_comptoir).toHaveLength(1200);
    expect(trier(apres)).toEqual(trier(JSON.parse(await new CacheTables(store).tablesJson()) as Tables));
  });

  it('keeps the same generation while nothing changes, and a new one for a write, a deletion or a training write', async () => {
    const { store } = await ouvrirStoreDeTest();
    await store.enregistrerFiche('ventes_comptoir', { id: 'v1', quantite: 1 }, 'caisse2');
    const cache = new CacheTables(store);
    const texte = await cache.tablesJson();
    const g = cache.generation;
    for (let i = 0; i < 20; i++) expect(await cache.actualiser()).toBe(g);
    expect(cache.texteTables()).toBe(texte);
    const etapes: [string, () => Promise<unknown>][] = [
      ['write', () => store.enregistrerFiche('ventes_comptoir', { id: 'v1', quantite: 2 }, 'caisse2')],
      ['creation', () => store.enregistrerFiche('stock_medicaments', { id: 's1' }, 'caisse2')],
      ['deletion', () => store.supprimerFiches('ventes_comptoir', ['v1'], 'caisse2')],
      ['training write', () => store.enregistrerFiche('caisse_pharmacie', { id: 'k1' }, 'caisse2', true)],
    ];
    let avant = g;
    for (const [nom, faire] of etapes) {
      await faire();
      const apres = await cache.actualiser();
      expect(apres, nom).toBeGreaterThan(avant);
      expect(JSON.parse(cache.texteTables()), nom).toEqual(JSON.parse(await new CacheTables(store).tablesJson()));
      avant = apres;
    }
  });
});
