import { describe, expect, it } from 'vitest';
import { moduleCaisse, moduleStock, moduleVentes, type Fiche, type ModuleDefinition } from '../../engine';
import {
  colonnesTelephone,
  filtrerFiches,
  libelleCourtColonne,
  normaliserRecherche,
  sommeColonne,
  texteCompte,
  triApresClic,
  trierFiches,
} from './liste';

function fiche(id: string, valeurs: Record<string, unknown>): Fiche {
  return {
    id,
    op_uuid: `op-${id}`,
    version_enregistrement: 1,
    cree_le: '2026-12-01T00:00:00.000Z',
    modifie_le: '2026-12-01T00:00:00.000Z',
    est_exemple: false,
    est_formation: false,
    ...valeurs,
  } as Fiche;
}

describe('search', () => {
  it.each([
    [' Péremption ', 'peremption'],
    ['ÉTÉ À Noël', 'ete a noel'],
    ['  ', ''],
  ])('normalises %j to %j', (texte, attendu) => {
    expect(normaliserRecherche(texte)).toBe(attendu);
  });

  const stock = [
    fiche('a1b2c3d4-0000', { code_produit: 'MED-1', statut: 'Péremption proche', quantite_stock: 3 }),
    fiche('ffff-1111', { code_produit: 'MED-2', statut: 'Disponible', quantite_stock: 64 }),
    fiche('eeee-2222', { code_produit: 'MED-3', statut: 'Rupture', designation_med: null }),
  ];

  it.each([
    ['peremption', 'TOUS', ['a1b2c3d4-0000']],
    ['PÉREMPTION', 'TOUS', ['a1b2c3d4-0000']],
    ['b2c3', 'TOUS', ['a1b2c3d4-0000']],
    ['med-', 'Disponible', ['ffff-1111']],
    ['', 'Rupture', ['eeee-2222']],
    ['64', 'TOUS', ['ffff-1111']],
    ['rien du tout', 'TOUS', []],
    ['null', 'TOUS', []],
    ['', 'Disponibl', []],
  ])('search %j with status %j keeps %j', (recherche, statut, ids) => {
    expect(filtrerFiches(moduleStock, stock, recherche, statut).map((f) => f.id)).toEqual(ids);
  });

  it('ignores the status filter in a module without status field', () => {
    const sansStatut = { ...moduleStock, champs: moduleStock.champs.filter((c) => c.type !== 'statut') } as ModuleDefinition;
    expect(filtrerFiches(sansStatut, stock, '', 'Rupture')).toHaveLength(3);
  });
});

describe('sort', () => {
  const ids = (fiches: Fiche[]) => fiches.map((f) => f.id);
  const stock = [
    fiche('a', { date_peremption: '30/09/2028', quantite_stock: 64, prix_unitaire: '', designation_med: 'Zinc' }),
    fiche('b', { date_peremption: '15/05/2027', quantite_stock: 9, prix_unitaire: 4500, designation_med: 'éther' }),
    fiche('c', { date_peremption: '28/02/2027', quantite_stock: '', prix_unitaire: 1200, designation_med: 'Amoxicilline' }),
    fiche('d', { date_peremption: 'inconnue', quantite_stock: 9, designation_med: 'Eau' }),
  ];

  it.each([
    ['date_peremption', 'asc', ['c', 'b', 'a', 'd']],
    ['date_peremption', 'desc', ['d', 'a', 'b', 'c']],
    ['quantite_stock', 'asc', ['c', 'b', 'd', 'a']],
    ['quantite_stock', 'desc', ['a', 'b', 'd', 'c']],
    ['prix_unitaire', 'asc', ['a', 'd', 'c', 'b']],
    ['designation_med', 'asc', ['c', 'd', 'b', 'a']],
    ['', 'asc', ['a', 'b', 'c', 'd']],
  ] as const)('by %s %s', (colonne, sens, attendu) => {
    expect(ids(trierFiches(moduleStock, stock, colonne, sens))).toEqual(attendu);
  });

  it('sorts money-like computed columns as numbers', () => {
    const ventes = [fiche('x', { montant_total: 64 }), fiche('y', { montant_total: 9 }), fiche('z', { montant_total: '100' })];
    expect(ids(trierFiches(moduleVentes, ventes, 'montant_total', 'asc'))).toEqual(['y', 'x', 'z']);
  });

  it.each([
    ['prix', { colonne: 'prix', sens: 'asc' }, { colonne: 'prix', sens: 'desc' }],
    ['prix', { colonne: 'prix', sens: 'desc' }, { colonne: 'prix', sens: 'asc' }],
    ['date', { colonne: 'prix', sens: 'desc' }, { colonne: 'date', sens: 'asc' }],
  ] as const)('a click on %s after %o gives %o', (colonne, courant, attendu) => {
    expect(triApresClic(colonne, courant)).toEqual(attendu);
  });
});

describe('phone columns', () => {
  const resume = (m: ModuleDefinition) => colonnesTelephone(m).map((c) => `${c.cle}|${c.label}|${c.alignement}|${c.monetaire}`);

  it.each([
    [moduleStock, ['code_produit|Code|left|false', 'designation_med|Médicament|left|false', 'prix_unitaire|Prix|right|true']],
    [moduleVentes, ['numero_vente|Réf.|left|false', 'date_vente|Date|center|false', 'montant_total|Total TTC|right|true']],
    [moduleCaisse, ['reference_mvt|Réf. pièce|left|false', 'date_mvt|Date|center|false', 'type_mouvement|Sens flux|left|false']],
  ])('of %s', (module, attendu) => {
    expect(resume(module)).toEqual(attendu);
  });

  it('keeps the amount and puts the status last when the module lists a status', () => {
    const m = {
      ...moduleVentes,
      colonnes: ['numero_vente', 'nom_client', 'statut', 'montant_verse', 'quantite'],
    } as ModuleDefinition;
    expect(colonnesTelephone(m).map((c) => c.cle)).toEqual(['numero_vente', 'montant_verse', 'statut']);
  });

  it('falls back to the first three fields without list columns', () => {
    const m = { ...moduleStock, colonnes: [] } as unknown as ModuleDefinition;
    expect(colonnesTelephone(m).map((c) => c.cle)).toEqual(['code_produit', 'designation_med', 'classe_therapeutique']);
  });

  it.each([
    ['Code CIP / Réf.', 'Code'],
    ['Prix vente TTC', 'Prix'],
    ['Immatriculation du véhicule', 'Véhicule'],
    ['Numéro de dossier', 'Réf.'],
    ['Numero (interne)', 'Réf.'],
    ['Catégorie patient', 'Cat.'],
    ['Conducteur principal', 'Conducteur'],
    ['Statut vente', 'Statut'],
    ['Date délivrance', 'Date'],
    ['Montant réellement versé', 'Versé'],
    ['Montant attendu (FCFA)', 'Attendu'],
    ['Reste a verser', 'Arriéré'],
    ['Total des arriérés', 'Arriéré'],
    ['Solde à recouvrer', 'Solde'],
    ['Cout total', 'Coût'],
    ['Montant', 'Montant'],
    ['Médicament & Dosage', 'Médicament'],
    ['Patient / Client', 'Patient'],
    ['Abc defghijklmnopq', 'Abc defghijk'],
    ['Court', 'Court'],
  ])('short column label of %j is %j', (libelle, attendu) => {
    expect(libelleCourtColonne(libelle)).toBe(attendu);
  });
});

describe('totals and counts', () => {
  it('sums finite values only, rounded to the cent', () => {
    const fiches = [{ p: 1.25 }, { p: '2.5' }, { p: '' }, { p: 'x' }, { p: Number.NaN }, { p: null }, {}];
    expect(sommeColonne(fiches, 'p')).toBe(3.75);
  });

  it.each([
    [0, '0 élément'],
    [1, '1 élément'],
    [2, '2 éléments'],
  ])('count %i reads %j', (n, texte) => {
    expect(texteCompte(n)).toBe(texte);
  });
});
