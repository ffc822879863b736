import { describe, expect, it } from 'vitest';
import { storesDeTest, type StoreDeTest } from './baseDeTest';
import { lectureDe, type OptionsEcriture } from './ecritureFiche';
import type { RecordStore } from './recordStore';
import { CLE_VENTES_DEDUISENT_STOCK } from './stockVentes';
import type { Fiche, Valeurs } from './types';

const ouvrir = storesDeTest('2026-12-14T10:00:00.000Z');

const LOTS: Record<string, Valeurs> = {
  tot: { code_produit: 'MED-1', numero_lot: 'A', date_peremption: '31/01/2027', quantite_stock: 3, prix_unitaire: 1000 },
  tard: { code_produit: ' med-1 ', numero_lot: 'B', date_peremption: '31/03/2027', quantite_stock: 2, prix_unitaire: 1000 },
  perime: { code_produit: 'MED-1', numero_lot: 'C', date_peremption: '01/12/2026', quantite_stock: 10, prix_unitaire: 1000 },
  illisible: { code_produit: 'MED-1', numero_lot: 'D', date_peremption: '31/02/2027', quantite_stock: 10, prix_unitaire: 1000 },
  autre: { code_produit: 'MED-2', numero_lot: 'E', date_peremption: '31/01/2028', quantite_stock: 5, prix_unitaire: 500 },
};

async function preparer(actif = true): Promise<StoreDeTest> {
  const t = await ouvrir();
  for (const [id, valeurs] of Object.entries(LOTS)) await t.store.enregistrerFiche('stock_medicaments', { id, ...valeurs }, 'Patron');
  // A training lot of the same code: training never touches real stock, nor real sales it.
  await t.store.enregistrerFiche('stock_medicaments', { id: 'formation', ...LOTS.tot, quantite_stock: 50 }, 'Patron', true);
  if (actif) await t.store.reglerVentesDeduisentStock(true, 'Patron');
  return t;
}

async function quantites(store: RecordStore): Promise<Record<string, unknown>> {
  const lots = await store.lireTable<Fiche>('stock_medicaments');
  return Object.fromEntries(lots.map((f) => [f.id, f.quantite_stock]));
}

/** Writes a sale as the form does: over the stored version it read. */
async function vendre(store: RecordStore, id: string, valeurs: Valeurs, options: Partial<OptionsEcriture> = {}) {
  const stockee = await store.lireFiche<Fiche>('ventes_comptoir', id);
  return store.ecrireFiche(
    'ventes_comptoir',
    { valeurs: { id, statut: 'Encaissé', prix_unitaire: 1000, ...valeurs }, lu: stockee ? lectureDe(stockee) : null },
    { utilisateur: 'Patron', controle: 'types', ...options },
  );
}

async function manque(store: RecordStore, vente: string): Promise<number> {
  return (await store.lireMouvementsStock({ vente })).reduce((s, m) => s + m.manque, 0);
}

describe('stock that follows sales', () => {
  it('is off by default: a sale moves nothing', async () => {
    const { store } = await preparer(false);
    expect(await store.ventesDeduisentStock()).toBe(false);
    const avant = await quantites(store);
    expect((await vendre(store, 'v1', { code_produit: 'MED-1', quantite: 2 })).statut).toBe('ecrite');
    expect(await quantites(store)).toEqual(avant);
    expect(await store.lireMouvementsStock({ vente: 'v1' })).toEqual([]);
  });

  it('takes first to expire first, puts back exactly on edit, code change, cancellation and deletion', async () => {
    const { store } = await preparer();
    const jamais = { perime: 10, illisible: 10, formation: 50 };
    const etapes: [string, () => Promise<unknown>, Record<string, number>][] = [
      ['sale of 4: 3 from the first to expire, 1 from the next', () => vendre(store, 'v1', { code_produit: 'MED-1', quantite: 4 }), { tot: 0, tard: 1, autre: 5 }],
      ['quantity 4 → 2', () => vendre(store, 'v1', { quantite: 2 }), { tot: 1, tard: 2, autre: 5 }],
      ['customer changed only: nothing moves', () => vendre(store, 'v1', { nom_client: 'M. Okemba' }), { tot: 1, tard: 2, autre: 5 }],
      ['code changed', () => vendre(store, 'v1', { code_produit: 'MED-2' }), { tot: 3, tard: 2, autre: 3 }],
      ['cancelled', () => vendre(store, 'v1', { statut: 'Annulé' }), { tot: 3, tard: 2, autre: 5 }],
      ['cancelled again edited: nothing moves', () => vendre(store, 'v1', { quantite: 9, statut: 'Annulé' }), { tot: 3, tard: 2, autre: 5 }],
      ['back to cashed', () => vendre(store, 'v1', { statut: 'Encaissé', quantite: 1 }), { tot: 3, tard: 2, autre: 4 }],
      ['second sale', () => vendre(store, 'v2', { code_produit: 'MED-1', quantite: 4 }), { tot: 0, tard: 1, autre: 4 }],
      ['both deleted', () => store.supprimerFiches('ventes_comptoir', ['v1', 'v2'], 'Patron'), { tot: 3, tard: 2, autre: 5 }],
    ];
    for (const [nom, action, attendu] of etapes) {
      await action();
      expect(await quantites(store), nom).toEqual({ ...attendu, ...jamais });
    }
    // Every movement of v2: out of its lots, then back into the same lots.
    const v2 = await store.lireMouvementsStock({ vente: 'v2' });
    expect(v2.map((m) => [m.motif, m.lot_id, m.quantite]).sort()).toEqual([
      ['retour', 'tard', 1],
      ['retour', 'tot', 3],
      ['vente', 'tard', -1],
      ['vente', 'tot', -3],
    ]);
    expect(v2.every((m) => m.utilisateur === 'Patron' && m.horodatage !== '')).toBe(true);
    const lotTot = await store.lireMouvementsStock({ lot: 'tot' });
    expect(lotTot.reduce((s, m) => s + m.quantite, 0)).toBe(0);

    const journal = await store.lireJournal();
    expect(journal.filter((e) => e.action === 'MOUVEMENT_STOCK')).toHaveLength((await store.lireTable('mouvements_stock')).length);
    expect(journal.some((e) => e.action === 'MODIFICATION' && e.cible === 'stock_medicaments:tot')).toBe(true);
    expect((await store.verifierJournal()).intact).toBe(true);
  });

  it('shortfall: refused when the form asks, else sold with the sellable boxes and the rest recorded', async () => {
    const { store } = await preparer();
    const refus = await vendre(store, 'v1', { code_produit: 'MED-1', quantite: 7 }, { refuserSiManque: true });
    expect(refus).toMatchObject({ statut: 'refusee', vendables: 5, message: 'Stock insuffisant : 5 boîtes vendables.' });
    expect(await store.lireFiche('ventes_comptoir', 'v1')).toBeUndefined();
    expect(await store.lireTable('mouvements_stock')).toEqual([]);

    expect((await vendre(store, 'v1', { code_produit: 'MED-1', quantite: 7 })).statut).toBe('ecrite');
    expect(await quantites(store)).toMatchObject({ tot: 0, tard: 0, perime: 10, illisible: 10 });
    expect(await manque(store, 'v1')).toBe(2);
    const sansStock = await vendre(store, 'v9', { code_produit: 'MED-1', quantite: 1 }, { refuserSiManque: true });
    expect(sansStock).toMatchObject({ statut: 'refusee', vendables: 0, message: 'Stock insuffisant : 0 boîte vendable.' });

    await vendre(store, 'v1', { quantite: 4 });
    expect(await quantites(store)).toMatchObject({ tot: 0, tard: 1 });
    expect(await manque(store, 'v1')).toBe(0);
    await store.supprimerFiches('ventes_comptoir', ['v1'], 'Patron');
    expect(await quantites(store)).toMatchObject({ tot: 3, tard: 2 });
  });

  it('training sales, copies from another device, seeded examples and sales saved before the option move nothing', async () => {
    const { store } = await preparer(false);
    await vendre(store, 'ancienne', { code_produit: 'MED-1', quantite: 2 });
    await store.reglerVentesDeduisentStock(true, 'Patron');
    await store.genererExemples('Patron');
    expect((await store.lireFiche<Fiche>('stock_medicaments', 'ex-module1-1'))?.quantite_stock).toBe(64);
    const avant = await quantites(store);
    await store.ecrireFiche('ventes_comptoir', { valeurs: { id: 'f1', code_produit: 'MED-1', quantite: 3 }, lu: null }, { utilisateur: 'Patron', formation: true });
    await store.ecrireLot(
      'ventes_comptoir',
      [{ valeurs: { id: 'p1', op_uuid: 'op-p1', version_enregistrement: 1, code_produit: 'MED-1', quantite: 3 }, lu: null }],
      { utilisateur: 'Patron', copie: true, journal: false },
    );
    await vendre(store, 'ancienne', { quantite: 1 });
    await store.supprimerFiches('ventes_comptoir', ['f1', 'ancienne'], 'Patron');
    expect(await quantites(store)).toEqual(avant);
    expect(await store.lireTable('mouvements_stock')).toEqual([]);
    expect(await store.lireParametre(CLE_VENTES_DEDUISENT_STOCK)).toBe(true);
  });

  it('a refused sale in an all-or-nothing batch moves no stock; a batch sees the stock left by its earlier sales', async () => {
    const { store } = await preparer();
    const lot = (id: string, q: number) => ({ valeurs: { id, code_produit: 'MED-1', quantite: q, statut: 'Encaissé' }, lu: null });
    await store.ecrireLot('ventes_comptoir', [lot('a', 2), { valeurs: { id: 'b', quantite: 'deux' }, lu: null }], { utilisateur: 'Patron', toutOuRien: true });
    expect(await quantites(store)).toMatchObject({ tot: 3, tard: 2 });
    await store.ecrireLot('ventes_comptoir', [lot('a', 2), lot('b', 2)], { utilisateur: 'Patron' });
    expect(await quantites(store)).toMatchObject({ tot: 0, tard: 1 });
  });

  it('a restore forgets the movements: restored sales give nothing back when deleted', async () => {
    const { store } = await preparer();
    await vendre(store, 'v1', { code_produit: 'MED-1', quantite: 2 });
    const lots = await store.lireTable<Fiche>('stock_medicaments');
    const ventes = await store.lireTable<Fiche>('ventes_comptoir');
    await vendre(store, 'v1', { statut: 'Annulé' });
    await store.restaurerTables({ stock_medicaments: lots, ventes_comptoir: ventes }, 'Patron');
    expect(await store.lireTable('mouvements_stock')).toEqual([]);
    await store.supprimerFiches('ventes_comptoir', ['v1'], 'Patron');
    expect(await quantites(store)).toMatchObject({ tot: 1, tard: 2 });
  });
});
