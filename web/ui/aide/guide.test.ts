import { describe, expect, it } from 'vitest';
import { catalogue, moduleStock, type ModuleDefinition } from '../../engine';
import { pageAideModule } from './guide';

describe('module pages of the guide', () => {
  it('lists the stock module’s ten required fields in order and names its document', () => {
    const page = pageAideModule(moduleStock);
    expect(page.titre).toBe('Module : Stock médicaments, lots et péremptions');
    expect(page.objet).toBe('Médicament en stock');
    expect(page.document).toBe('Inventaire valorisé des stocks, lots et péremptions A4');
    expect(page.champs).toEqual([
      'Code CIP / Réf.',
      'Médicament & Dosage',
      'Classe thérapeutique',
      'N° de lot',
      'Date péremption',
      'Rayon / Tiroir',
      'Quantité boîtes',
      'Seuil mini',
      'Prix vente TTC',
      'État stock',
    ]);
  });

  it('falls back to the first four fields and "Document A4"', () => {
    const module = { ...moduleStock, champs: moduleStock.champs.map((c) => ({ ...c, obligatoire: false })), documents: [] } as ModuleDefinition;
    expect(pageAideModule(module)).toMatchObject({
      document: 'Document A4',
      champs: ['Code CIP / Réf.', 'Médicament & Dosage', 'Classe thérapeutique', 'N° de lot'],
    });
  });

  it('gives every module of the catalogue a page with its own fields', () => {
    for (const m of catalogue) {
      const page = pageAideModule(m);
      expect(page.champs.length).toBeGreaterThan(0);
      expect(page.document).toBe(m.documents[0].nom);
    }
  });
});
