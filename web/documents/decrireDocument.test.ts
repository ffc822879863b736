import { describe, expect, it } from 'vitest';
import { formaterMontant, moduleVentes, type Fiche, type FieldDefinition, type ModuleDefinition } from '../engine';
import { decrireDocumentModule, type ContexteDocument } from './decrireDocument';
import { decrireFicheVierge } from './generateurPdf';
import { reglagesParDefaut, resoudreAlignement, type ReglagesTableau } from '../preferences/tableau';

const alignementsDe = (r: ReglagesTableau) => ({ densite: r.densiteGlobale, resoudre: (l: string, c: string, t?: string) => resoudreAlignement(r, l, c, t) });

function module(champs: FieldDefinition[], colonnes: string[]): ModuleDefinition {
  return { id: 'moduleT', nom: 'Essai', icone: 'document', table: 't', objetCentral: 'Objet', champs, colonnes, indicateurs: [], documents: [], parametres: [], exemples: [] };
}

function fiche(id: string, valeurs: Record<string, string | number | null>): Fiche {
  return { id, op_uuid: id, version_enregistrement: 1, cree_le: '', modifie_le: '', est_exemple: false, est_formation: false, ...valeurs };
}

const structure = { nomOrganisme: 'Pharmacie du Port' };
const ctx = (m: ModuleDefinition, extra: Partial<ContexteDocument> = {}): ContexteDocument => ({
  module: m, structure, devise: 'FCFA', alignements: alignementsDe(reglagesParDefaut()), date: '13/12/2026', ...extra,
});

const sept = module(
  ['a', 'b', 'c', 'd', 'e', 'f', 'g'].map((c) => ({ cle: c, libelle: c.toUpperCase(), type: 'texte' as const })),
  ['a'],
);

describe('fiche individuelle', () => {
  it('portrait : une ligne par champ, « — » pour un texte vide, montants formatés, référence', () => {
    const d = decrireDocumentModule(ctx(moduleVentes), [fiche('abcdef123456', { numero_vente: ' VTE-1 ', nom_client: '  ', prix_unitaire: 1500, montant_total: null })], 'Vente / Ordonnance', 'portrait', 'fiche');
    expect(d.entetes).toEqual(['Rubrique', 'Information enregistrée']);
    expect(d.largeursColonnes).toEqual(['34%', '66%']);
    expect(d.lignes).toHaveLength(moduleVentes.champs.length);
    const parLibelle = Object.fromEntries(d.lignes.map(([l, v]) => [l, v]));
    expect(parLibelle['N° ticket / ord.']).toBe('VTE-1');
    expect(parLibelle['Patient / Client']).toBe('—');
    expect(parLibelle['Prix unitaire']).toBe(formaterMontant(1500, 'FCFA'));
    expect(parLibelle['Total TTC']).toBe(formaterMontant(0, 'FCFA'));
    expect(d.reference).toBe('VTE-1');
    expect(d.ligneTotaux).toBeUndefined();
    expect(d.alignementsCellules).toBeUndefined();
    expect(d.dateDocument).toBe('13/12/2026');
    expect(d.signable).toBe(true);
  });

  it('paysage : 7 champs donnent 4 lignes de deux paires, la dernière paire de droite vide', () => {
    const d = decrireDocumentModule(ctx(sept), [fiche('0123456789', { a: '1', b: '2', c: '3', d: '4', e: '5', f: '6', g: '7' })], 'Objet', 'landscape', 'fiche');
    expect(d.entetes).toEqual(['Rubrique', 'Information', 'Rubrique', 'Information']);
    expect(d.largeursColonnes).toEqual(['19%', '31%', '19%', '31%']);
    expect(d.lignes).toEqual([
      ['A', '1', 'E', '5'],
      ['B', '2', 'F', '6'],
      ['C', '3', 'G', '7'],
      ['D', '4', '', ''],
    ]);
  });

  it('référence : les 8 premiers caractères de l’id quand la première colonne est vide', () => {
    const d = decrireDocumentModule(ctx(sept), [fiche('0123456789', {})], 'Objet', 'portrait', 'fiche');
    expect(d.reference).toBe('01234567');
  });
});

describe('liste', () => {
  const huit = module(
    Array.from({ length: 8 }, (_, i) => ({ cle: `k${i}`, libelle: `L${i}` })),
    Array.from({ length: 8 }, (_, i) => `k${i}`),
  );
  const quatrePlusDix = module(
    [
      ...Array.from({ length: 4 }, (_, i) => ({ cle: `c${i}`, libelle: `C${i}` })),
      ...Array.from({ length: 10 }, (_, i) => ({ cle: `f${i}`, libelle: `F${i}`, type: (i === 1 ? 'textarea' : 'texte') as FieldDefinition['type'] })),
    ],
    ['c0', 'c1', 'c2', 'c3'],
  );

  it.each([
    ['portrait, 8 colonnes déclarées', huit, 'portrait', ['k0', 'k1', 'k2', 'k3', 'k4', 'k5'].map((k) => k.replace('k', 'L'))],
    ['paysage, 4 colonnes + 10 champs dont une zone de texte', quatrePlusDix, 'landscape', ['C0', 'C1', 'C2', 'C3', 'F0', 'F2', 'F3', 'F4', 'F5']],
    ['portrait, 4 colonnes : rien ajouté', quatrePlusDix, 'portrait', ['C0', 'C1', 'C2', 'C3']],
  ] as const)('colonnes — %s', (_nom, m, orientation, entetes) => {
    const d = decrireDocumentModule(ctx(m), [fiche('1', {}), fiche('2', {})], 'État', orientation, 'liste');
    expect(d.entetes).toEqual(entetes);
    expect(d.lignes[0]).toHaveLength(entetes.length);
  });

  it('totaux seulement avec au moins deux fiches et une colonne monétaire', () => {
    const ventes = [
      fiche('v1', { numero_vente: 'V1', quantite: 2, montant_total: 3000 }),
      fiche('v2', { numero_vente: 'V2', quantite: 1, montant_total: 'abc' }),
      fiche('v3', { numero_vente: 'V3', quantite: 1, montant_total: 1250.4 }),
    ];
    const deux = decrireDocumentModule(ctx(moduleVentes), ventes, 'État — Ventes', 'portrait', 'liste');
    const iTotal = deux.entetes.indexOf('Total TTC');
    expect(deux.ligneTotaux?.[0]).toBe('TOTAL (3)');
    expect(deux.ligneTotaux?.[iTotal]).toBe(formaterMontant(4250, 'FCFA'));
    expect(deux.ligneTotaux?.[deux.entetes.indexOf('Quantité')]).toBe('');
    expect(deux.reference).toBeUndefined();

    const une = decrireDocumentModule(ctx(moduleVentes), ventes.slice(0, 1), 'État', 'portrait', 'liste');
    expect(une.ligneTotaux).toBeUndefined();
    expect(une.reference).toBe('V1');

    const sansMontant = decrireDocumentModule(ctx(sept), [fiche('1', {}), fiche('2', {})], 'État', 'portrait', 'liste');
    expect(sansMontant.ligneTotaux).toBeUndefined();
  });

  it('cellule vide en liste (pas de « — »), montant absent compté 0', () => {
    const d = decrireDocumentModule(ctx(moduleVentes), [fiche('v1', { numero_vente: 'V1', nom_client: '' }), fiche('v2', {})], 'État', 'portrait', 'liste');
    const i = d.entetes.indexOf('Patient / Client');
    expect(d.lignes[0][i]).toBe('');
    expect(d.lignes[1][d.entetes.indexOf('Total TTC')]).toBe(formaterMontant(0, 'FCFA'));
  });

  it('alignements : colonne, cellule et densité des réglages, valeurs par défaut sinon', () => {
    const reglages = {
      densiteGlobale: 'confort' as const,
      colonnes: { nom_client: { h: 'right' as const } },
      cellules: { 'v2::nom_client': { h: 'left' as const, v: 'top' as const }, '__header__::quantite': { pad: 'compact' as const } },
    };
    const d = decrireDocumentModule(ctx(moduleVentes, { alignements: alignementsDe(reglages) }), [fiche('v1', {}), fiche('v2', {})], 'État', 'portrait', 'liste');
    const iNom = d.entetes.indexOf('Patient / Client');
    const iQte = d.entetes.indexOf('Quantité');
    const iDate = d.entetes.indexOf('Date délivrance');
    expect(d.densiteTableau).toBe('confort');
    expect(d.alignements?.[iNom]).toBe('right');
    expect(d.alignements?.[iQte]).toBe('right');
    expect(d.alignements?.[iDate]).toBe('center');
    expect(d.alignements?.[0]).toBe('center'); // numero_vente: a reference-like key
    expect(d.alignementsEntetes?.[iQte]).toEqual({ h: 'right', v: 'middle', pad: 'compact' });
    expect(d.alignementsCellules?.[0][iNom]).toEqual({ h: 'right', v: 'middle', pad: 'confort' });
    expect(d.alignementsCellules?.[1][iNom]).toEqual({ h: 'left', v: 'top', pad: 'confort' });
  });

  it('une fiche demandée comme « fiche » avec plusieurs enregistrements devient une liste', () => {
    const d = decrireDocumentModule(ctx(sept), [fiche('1', {}), fiche('2', {})], 'Objet', 'portrait', 'fiche');
    expect(d.entetes).toEqual(['A']);
    expect(d.lignes).toHaveLength(2);
  });
});

describe('fiche vierge', () => {
  const neuf = module(
    [...Array.from({ length: 9 }, (_, i) => ({ cle: `f${i}`, libelle: `Champ ${i}` })), { cle: 'tot', libelle: 'Total', type: 'calcule' }],
    ['f0'],
  );
  it.each([
    ['portrait', 5, 12],
    ['landscape', 8, 10],
  ] as const)('%s : %i champs et %i lignes numérotées', (orientation, champs, lignes) => {
    const d = decrireFicheVierge(neuf, structure, orientation, '01/02/2026');
    expect(d.entetes).toEqual(['Repère', ...Array.from({ length: champs }, (_, i) => `Champ ${i}`), 'Reporté', 'Réf. app']);
    expect(d.lignes).toHaveLength(lignes);
    expect(d.lignes[lignes - 1]).toEqual([String(lignes), ...Array(champs).fill(''), '[ ]', '']);
    expect(d.titre).toBe('Fiche de saisie vierge — Essai');
    expect(d.signable).toBe(false);
    expect(d.reference).toBeUndefined();
  });
});
