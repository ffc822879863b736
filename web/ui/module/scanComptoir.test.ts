import { describe, expect, it } from 'vitest';
import type { Fiche } from '../../engine';
import { actionScan, valeursScanVente } from './scanComptoir';

const GTIN = '03400935955838';
const lot = { id: 'l1', code_produit: '3400935955838', numero_lot: 'AB1', date_peremption: '31/12/2027', quantite_stock: 4, prix_unitaire: 4500 } as unknown as Fiche;
const aujourdhui = new Date(2026, 11, 14);

describe('actionScan', () => {
  it.each([
    ['stock, known lot: its sheet', 'stock_medicaments', `(01)${GTIN}(10)AB1`, { type: 'ouvrirLot', perime: false }],
    ['stock, EAN without lot: the product line', 'stock_medicaments', '3400935955838', { type: 'ouvrirLot' }],
    [
      'stock, unknown lot: a new lot filled from the code',
      'stock_medicaments',
      `(01)${GTIN}(17)280600(10)NEW`,
      { type: 'nouveauLot', valeurs: { code_produit: '3400935955838', numero_lot: 'NEW', date_peremption: '30/06/2028' }, perime: false },
    ],
    ['stock, expired new lot: flagged', 'stock_medicaments', `(01)${GTIN}(17)250100(10)OLD`, { type: 'nouveauLot', perime: true }],
    ['sale, expired box: refused in red', 'ventes_comptoir', `(01)${GTIN}(17)250100(10)AB1`, { type: 'message', texte: 'Lot périmé : ne pas délivrer', erreur: true }],
    ['sale, box: the lot to sell', 'ventes_comptoir', '3400935955838', { type: 'vente', lot }],
    ['sale, unknown product', 'ventes_comptoir', '4006381333931', { type: 'message', texte: 'Aucun lot vendable en stock pour ce code.' }],
    ['unreadable', 'ventes_comptoir', '3400935955839', { type: 'message', texte: 'Code-barres illisible', erreur: true }],
  ])('%s', (_nom, table, texte, attendu) => {
    expect(actionScan(texte, { table, lots: [lot], aujourdhui })).toMatchObject(attendu);
  });

  it('is ignored outside the stock and the sales', () => {
    expect(actionScan('3400935955838', { table: 'caisse_pharmacie', lots: [lot] })).toBeNull();
  });

  it('the same box again adds one; another product replaces code, price and quantity', () => {
    expect(valeursScanVente({}, lot)).toEqual({ code_produit: '3400935955838', prix_unitaire: 4500, quantite: 1 });
    expect(valeursScanVente({ code_produit: '3400 935955838', quantite: 4 }, lot)).toEqual({ quantite: 5 });
    expect(valeursScanVente({ code_produit: 'AUTRE', quantite: 4 }, lot)).toEqual({ code_produit: '3400935955838', prix_unitaire: 4500, quantite: 1 });
  });
});
