import { describe, expect, it } from 'vitest';
import { storesDeTest, type StoreDeTest } from './baseDeTest';
import { lectureDe, type OptionsEcriture } from './ecritureFiche';
import type { RecordStore } from './recordStore';
import { CLE_VENTES_DEDUISENT_STOCK, type MouvementStock } from './stockVentes';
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
    // The sale saved before the option is only marked with the boxes it counts as sold outside the lots.
    const marques = await store.lireTable<MouvementStock>('mouvements_stock');
    expect(marques.map((m) => [m.vente_id, m.motif, m.lot_id, m.quantite, m.manque])).toEqual([['ancienne', 'anterieur', '', 0, 2]]);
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

  it('the scanned lot is the lot that leaves; an edit moves only the difference; "Annulée" is cancelled too', async () => {
    const { store } = await preparer();
    const jamais = { perime: 10, illisible: 10, formation: 50, autre: 5 };
    const etapes: [string, () => Promise<unknown>, Record<string, number>][] = [
      ['box of lot B scanned: B gives it, not the first to expire', () => vendre(store, 'v1', { code_produit: 'MED-1', numero_lot: 'b', quantite: 1 }), { tot: 3, tard: 1 }],
      ['2 → … of lot B: one more from B', () => vendre(store, 'v1', { quantite: 2 }), { tot: 3, tard: 0 }],
      ['no lot named: first expired, first out', () => vendre(store, 'v2', { code_produit: 'MED-1', quantite: 2 }), { tot: 1, tard: 0 }],
      ['2 → 3 once the first lot is gone: only the added box moves', () => vendre(store, 'v2', { quantite: 3 }), { tot: 0, tard: 0 }],
      ['3 → 1: two boxes back', () => vendre(store, 'v2', { quantite: 1 }), { tot: 2, tard: 0 }],
      ['cancelled as "Annulée": its box back', () => vendre(store, 'v2', { statut: 'Annulée' }), { tot: 3, tard: 0 }],
      ['lot B sold out: the scanned lot is not replaced by another', () => vendre(store, 'v3', { code_produit: 'MED-1', numero_lot: 'B', quantite: 1 }), { tot: 3, tard: 0 }],
    ];
    for (const [nom, action, attendu] of etapes) {
      await action();
      expect(await quantites(store), nom).toEqual({ ...attendu, ...jamais });
    }
    const refus = await vendre(store, 'v4', { code_produit: 'MED-1', numero_lot: 'B', quantite: 1 }, { refuserSiManque: true });
    expect(refus).toMatchObject({ statut: 'refusee', vendables: 0 });
    // Lot B's movements: only its own boxes.
    const b = await store.lireMouvementsStock({ lot: 'tard' });
    expect(b.map((m) => [m.vente_id, m.quantite])).toEqual([
      ['v1', -1],
      ['v1', -1],
    ]);
  });

  it('a sale saved before the option: added boxes move, cancelling and restoring takes nothing it never took', async () => {
    const { store } = await preparer(false);
    await vendre(store, 'ancienne', { code_produit: 'MED-1', quantite: 2 });
    await store.reglerVentesDeduisentStock(true, 'Patron');
    const jamais = { perime: 10, illisible: 10, formation: 50, autre: 5 };
    const etapes: [string, Valeurs, Record<string, number>][] = [
      ['2 → 3: the added box leaves', { quantite: 3 }, { tot: 2, tard: 2 }],
      ['3 → 1: the added box back, nothing more', { quantite: 1 }, { tot: 3, tard: 2 }],
      ['cancelled: nothing back', { statut: 'Annulé' }, { tot: 3, tard: 2 }],
      ['restored as cashed, 2 boxes: nothing taken', { statut: 'Encaissé', quantite: 2 }, { tot: 3, tard: 2 }],
    ];
    for (const [nom, valeurs, attendu] of etapes) {
      await vendre(store, 'ancienne', valeurs);
      expect(await quantites(store), nom).toEqual({ ...attendu, ...jamais });
    }
  });

  it('a GTIN stored on 13 digits and sold on 14 is one product', async () => {
    const t = await ouvrir();
    await t.store.enregistrerFiche('stock_medicaments', { id: 'amox', code_produit: '3400935955838', numero_lot: 'T1', date_peremption: '31/01/2028', quantite_stock: 4 }, 'Patron');
    await t.store.reglerVentesDeduisentStock(true, 'Patron');
    await vendre(t.store, 'v1', { code_produit: '03400935955838', quantite: 1 });
    expect(await quantites(t.store)).toEqual({ amox: 3 });
  });
});
