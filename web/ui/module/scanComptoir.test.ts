import { describe, expect, it } from 'vitest';
import type { Fiche } from '../../engine';
import { positionDe } from '../commun/detecteurScan';
import { actionScan, MESSAGE_VERR_MAJ, messageAutreDisposition } from './scanComptoir';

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
    ['sale, box without lot: the lot to sell, first to expire', 'ventes_comptoir', '3400935955838', { type: 'vente', lot, numeroLot: '' }],
    ['sale, box of a lot in stock: that lot', 'ventes_comptoir', `(01)${GTIN}(10)ab1`, { type: 'vente', lot, numeroLot: 'AB1' }],
    ['sale, box of a lot the stock does not know: first to expire', 'ventes_comptoir', `(01)${GTIN}(10)ZZ`, { type: 'vente', lot, numeroLot: '' }],
    ['sale, unknown product', 'ventes_comptoir', '4006381333931', { type: 'message', texte: 'Aucun lot vendable en stock pour ce code.' }],
    ['unreadable', 'ventes_comptoir', '3400935955839', { type: 'message', texte: 'Code-barres illisible', erreur: true }],
  ])('%s', (_nom, table, texte, attendu) => {
    expect(actionScan(texte, { table, lots: [lot], aujourdhui })).toMatchObject(attendu);
  });

  it('is ignored outside the stock and the sales', () => {
    expect(actionScan('3400935955838', { table: 'caisse_pharmacie', lots: [lot] })).toBeNull();
  });

  it('says why a burst does not read: scanner on the other layout, or Caps Lock followed by the scanner', () => {
    const touches = (disposition: 'qwerty-us' | 'azerty-fr', inverser = false, code = `01${GTIN}10AB1`) =>
      [...code].map((c) => {
        const p = positionDe(c, disposition);
        return { code: p?.code ?? '', maj: p?.maj !== inverser, cle: '' };
      });
    const action = (t: ReturnType<typeof touches>, verrMaj: boolean, disposition: 'qwerty-us' | 'azerty-fr' = 'qwerty-us') =>
      actionScan({ texte: 'illisible', touches: t, verrMaj }, { table: 'ventes_comptoir', lots: [lot], aujourdhui, disposition });
    expect(action(touches('azerty-fr'), false)).toMatchObject({ texte: messageAutreDisposition('azerty-fr') });
    expect(action(touches('qwerty-us'), false, 'azerty-fr')).toMatchObject({ texte: messageAutreDisposition('qwerty-us') });
    expect(action(touches('qwerty-us', true), true)).toMatchObject({ texte: MESSAGE_VERR_MAJ });
    expect(action(touches('qwerty-us', false, `01${GTIN.slice(0, 13)}9`), true)).toMatchObject({ texte: 'Code-barres illisible' });
  });
});
