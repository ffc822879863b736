import { describe, expect, it } from 'vitest';
import type { ContentTable, TDocumentDefinitions } from 'pdfmake/interfaces';
import type { Fiche, LotARetirer } from '../engine';
import { composerPdf } from './composerPdf';
import { decrireLotsARetirer, texteEcheance } from './lotsARetirer';

function lot(code: string, jours: number, quantite: number, prix: number): LotARetirer {
  const fiche = {
    id: code, op_uuid: '', version_enregistrement: 1, cree_le: '', modifie_le: '', est_exemple: false, est_formation: false,
    code_produit: code, designation_med: `Médicament ${code}`, numero_lot: `LOT-${code}`, date_peremption: '01/01/2027',
    emplacement_rayon: 'Rayon A1', quantite_stock: quantite, prix_unitaire: prix, valeur_stock: quantite * prix,
  } as Fiche;
  return { fiche, jours };
}

describe('lots to pull document', () => {
  it.each([
    [-12, 'Périmé depuis 12 j'],
    [0, "Périme aujourd'hui"],
    [25, 'Dans 25 j'],
  ])('says %i days as %j', (jours, texte) => {
    expect(texteEcheance(jours)).toBe(texte);
  });

  it('keeps the given order, writes values as money and totals boxes and value, in A4 landscape', () => {
    const d = decrireLotsARetirer([lot('A', -3, 4, 1500), lot('B', 20, 10, 250)], { structure: { nomOrganisme: 'Pharmacie du Port' }, devise: 'CDF', date: '13/12/2026' });
    expect(d.lignes.map((l) => [l[0], l[4], l[6], l[8]])).toEqual([
      ['A', 'Périmé depuis 3 j', '4', '6 000 CDF'],
      ['B', 'Dans 20 j', '10', '2 500 CDF'],
    ]);
    expect(d.ligneTotaux).toEqual(['TOTAL (2)', '', '', '', '', '', '14', '', '8 500 CDF']);
    expect(d.entetes).toHaveLength(d.largeursColonnes?.length ?? 0);
    const definition = composerPdf(d) as TDocumentDefinitions & { content: unknown[] };
    expect(definition.pageOrientation).toBe('landscape');
    const table = definition.content.find((c): c is ContentTable => typeof c === 'object' && c !== null && 'table' in c);
    expect(table?.table.body).toHaveLength(4);
  });

  it('has no totals row when there is no lot', () => {
    expect(decrireLotsARetirer([], { structure: { nomOrganisme: 'X' }, devise: 'FCFA' }).ligneTotaux).toBeUndefined();
  });
});
