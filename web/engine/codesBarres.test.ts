import { describe, expect, it } from 'vitest';
import { codePerime, codesProduit, lireCodeBarres, lotDuCode, lotPourVente, type CodeLu } from './codesBarres';
import type { Fiche } from './types';

const GS = '\u001d';
const GTIN = '03400935955838';

describe('lireCodeBarres', () => {
  const lus: [string, string, Partial<CodeLu>][] = [
    ['raw form, lot last', `01${GTIN}17270331` + `10AB123`, { gtin: GTIN, peremption: '31/03/2027', lot: 'AB123', serie: null }],
    ['raw form, GS after the lot', `01${GTIN}10AB123${GS}17270331`, { lot: 'AB123', peremption: '31/03/2027' }],
    ['serial and lot separated by GS', `01${GTIN}21SN9988${GS}10L-42${GS}17281215`, { serie: 'SN9988', lot: 'L-42', peremption: '15/12/2028' }],
    [']d2 prefix', `]d201${GTIN}17270331` + '10AB123', { gtin: GTIN, lot: 'AB123' }],
    [']C1 prefix and leading FNC1 as GS', `]C1${GS}01${GTIN}10X1`, { gtin: GTIN, lot: 'X1' }],
    ['bracketed form', `(01)${GTIN}(17)270331(10)AB123`, { gtin: GTIN, peremption: '31/03/2027', lot: 'AB123' }],
    ['day 00 is the last day of the month', `01${GTIN}17280200`, { peremption: '29/02/2028' }],
    ['day 00 of a 30-day month', `01${GTIN}17270400`, { peremption: '30/04/2027' }],
    ['unknown fixed identifier (11, production date) skipped', `01${GTIN}11250101` + '10LOT7', { lot: 'LOT7', peremption: null }],
    ['unknown variable identifier (240) skipped up to GS', `01${GTIN}240ABC${GS}10LOT8`, { lot: 'LOT8' }],
    ['unknown identifier in brackets skipped', `(01)${GTIN}(99)XYZ(10)LOT9`, { lot: 'LOT9' }],
    ['trailing Enter removed', `01${GTIN}10AB\r\n`, { lot: 'AB' }],
    ['plain EAN-13', '3400935955838', { gtin: GTIN, peremption: null, lot: null }],
    ['EAN-13 with its symbology prefix', ']E03400935955838', { gtin: GTIN }],
    ['UPC-A', '036000291452', { gtin: '00036000291452' }],
    ['UPC-A with ]E0', ']E0036000291452', { gtin: '00036000291452' }],
    ['EAN-8', '96385074', { gtin: '00000096385074' }],
    ['EAN-8 with ]E4', ']E496385074', { gtin: '00000096385074' }],
    ['GS1 DataBar with ]e0', `]e001${GTIN}17270331`, { gtin: GTIN, peremption: '31/03/2027' }],
    ['lot with the punctuation of GS1 set 82', `01${GTIN}10A/B-1.2_x%`, { lot: 'A/B-1.2_x%' }],
    // Sliding century, read in 2026: 49 years back to 50 years ahead.
    ['year 99 is 1999 (an expired box)', `01${GTIN}17991231`, { peremption: '31/12/1999' }],
    ['year 76 is 2076', `01${GTIN}17760101`, { peremption: '01/01/2076' }],
    ['year 77 is 1977', `01${GTIN}17770101`, { peremption: '01/01/1977' }],
  ];
  it.each(lus)('%s', (_nom, entree, attendu) => {
    const r = lireCodeBarres(entree, new Date(2026, 11, 14));
    expect(r.ok).toBe(true);
    if (r.ok) expect(r.code).toMatchObject(attendu);
  });

  const illisibles: [string, string][] = [
    ['wrong GTIN check digit', `01034009359558391` + '0AB'],
    ['wrong EAN-13 check digit', '3400935955839'],
    ['month 13', `01${GTIN}17271301`],
    ['31 April', `01${GTIN}17270431`],
    ['GTIN too short', `0134009359558`],
    ['no GTIN', '17270331' + '10AB123'],
    ['plain text', 'bonjour'],
    ['empty', ''],
    ['lot longer than 20 characters', `01${GTIN}10${'A'.repeat(21)}`],
    ['brackets left open', `(01)${GTIN}(17`],
    ['text before the brackets', `x(01)${GTIN}`],
    ['huge input', `01${GTIN}10${'A'.repeat(5000)}`],
    ['production date (11) in month 13', `01${GTIN}11251301` + '10AB'],
    ['expiry (17) given twice', `01${GTIN}17270331` + `17290331` + '10AB'],
    ['GTIN given twice', `01${GTIN}01${GTIN}`],
    ['lot with a character outside GS1 set 82', `01${GTIN}10AB#1`],
    ['lot with a space', `01${GTIN}10AB 1`],
    ['EAN-8 with a wrong check digit', '96385075'],
    [']E4 with 13 digits', ']E43400935955838'],
  ];
  it.each(illisibles)('%s gives "Code-barres illisible"', (_nom, entree) => {
    expect(lireCodeBarres(entree)).toEqual({ ok: false, message: 'Code-barres illisible' });
  });
});

function lot(id: string, code: string, numero: string, peremption: string, quantite: number): Fiche {
  return {
    id,
    op_uuid: `op-${id}`,
    version_enregistrement: 1,
    cree_le: '2026-01-01T00:00:00.000Z',
    modifie_le: '2026-01-01T00:00:00.000Z',
    est_exemple: false,
    est_formation: false,
    code_produit: code,
    numero_lot: numero,
    date_peremption: peremption,
    quantite_stock: quantite,
  } as Fiche;
}

describe('stock line of a scanned code', () => {
  const aujourdhui = new Date(2027, 0, 10);
  const code = (lotNumero: string | null): CodeLu => ({ gtin: GTIN, peremption: null, lot: lotNumero, serie: null });

  it('matches the GTIN-14, the GTIN-13 / CIP13, whatever the spaces and case', () => {
    expect(codesProduit(code(null))).toEqual([GTIN, '3400935955838']);
    const lots = [lot('a', '3400 9359 5583 8', 'ab123', '01/01/2028', 1), lot('b', GTIN, 'ZZ', '01/01/2028', 1), lot('c', 'PRD-1', 'AB123', '01/01/2028', 1)];
    expect(lotDuCode(lots, code('AB123'))?.id).toBe('a');
    expect(lotDuCode(lots, code('ZZ'))?.id).toBe('b');
    expect(lotDuCode(lots, code('NONE'))).toBeNull();
  });

  it('sells from the scanned lot, else the first to expire that is sellable', () => {
    const lots = [
      lot('perime', GTIN, 'P', '05/01/2027', 5),
      lot('illisible', GTIN, 'I', '31/02/2027', 5),
      lot('vide', GTIN, 'V', '11/01/2027', 0),
      lot('tard', GTIN, 'T', '01/06/2028', 5),
      lot('tot', GTIN, 'S', '10/01/2027', 5),
      lot('autre', '999', 'S', '10/01/2027', 5),
    ];
    expect(lotPourVente(lots, code(null), aujourdhui)?.id).toBe('tot');
    expect(lotPourVente(lots, code('T'), aujourdhui)?.id).toBe('tard');
    expect(lotPourVente(lots, code('inconnu'), aujourdhui)?.id).toBe('tot');
    expect(lotPourVente(lots.slice(0, 3), code(null), aujourdhui)).toBeNull();
  });

  it('tells an expired scanned date', () => {
    expect(codePerime({ ...code(null), peremption: '09/01/2027' }, aujourdhui)).toBe(true);
    expect(codePerime({ ...code(null), peremption: '10/01/2027' }, aujourdhui)).toBe(false);
    expect(codePerime(code(null), aujourdhui)).toBe(false);
  });
});
