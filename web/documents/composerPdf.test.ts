import { describe, expect, it } from 'vitest';
import type { Content, ContentTable, CustomTableLayout, TDocumentDefinitions } from 'pdfmake/interfaces';
import { moduleVentes, type Fiche } from '../engine';
import { composerPdf, paddingTableau, taillePoliceTableau } from './composerPdf';
import { decrireDocumentModule } from './decrireDocument';
import { decrireFicheVierge } from './generateurPdf';
import { capturerPng, rendreEtLire } from './outilsTestPdf';
import { reglagesParDefaut, resoudreAlignement, type ReglagesTableau } from '../preferences/tableau';

const alignementsDe = (r: ReglagesTableau) => ({ densite: r.densiteGlobale, resoudre: (l: string, c: string, t?: string) => resoudreAlignement(r, l, c, t) });
import type { DocumentDescription, StructureDocument } from './types';

const structure: StructureDocument = {
  nomOrganisme: 'Pharmacie du Port',
  niveaux: ['Officine agréée n° 42', ''],
  mentionsDroite: 'République du Congo\nDevise : FCFA (XAF)',
  villeSignature: 'Pointe-Noire',
  signataireFonction: 'Pharmacien titulaire',
  signataireTitre: 'Dr',
  signataireNom: 'Nadia Mbemba',
};

function vente(i: number): Fiche {
  return {
    id: `id-${i}`, op_uuid: '', version_enregistrement: 1, cree_le: '', modifie_le: '', est_exemple: false, est_formation: false,
    numero_vente: `VTE-${String(i).padStart(4, '0')}`, date_vente: '12/12/2026', code_produit: 'PARA500', type_delivrance: 'Vente comptoir directe',
    nom_client: `Client ${i}`, prescripteur: 'Dr Okemba', quantite: 2, prix_unitaire: 750, montant_total: 1500, montant_verse: 1500, reste_a_payer: 0, statut: 'Encaissé',
  };
}

const ctx = { module: moduleVentes, structure, devise: 'FCFA', alignements: alignementsDe(reglagesParDefaut()), date: '13/12/2026' };

function table(def: TDocumentDefinitions): ContentTable {
  const t = (def.content as Content[]).find((c) => typeof c === 'object' && c !== null && 'table' in c);
  if (!t) throw new Error('pas de tableau');
  return t as ContentTable;
}

describe('mise en page (définition)', () => {
  it.each([
    [4, 'portrait', 9],
    [5, 'portrait', 9],
    [6, 'portrait', 8.2],
    [9, 'portrait', 8.2],
    [0, 'portrait', 9],
    [7, 'landscape', 8.5],
    [8, 'landscape', 8],
    [9, 'landscape', 8],
  ] as const)('taille de police du tableau : %i en-têtes en %s → %f', (k, o, taille) => {
    expect(taillePoliceTableau(k, o)).toBe(taille);
  });

  it.each([
    ['compact', 'portrait', 3.5, 3],
    ['normal', 'portrait', 4.5, 4.8],
    ['confort', 'portrait', 7, 7.2],
    ['normal', 'landscape', 5, 4.8],
    ['compact', 'landscape', 3.5, 3],
  ] as const)('marges de cellule %s en %s', (densite, o, h, v) => {
    expect(paddingTableau(densite, o)).toEqual({ h, v });
  });

  it('largeurs : données seulement avec une largeur par en-tête', () => {
    const base: DocumentDescription = { titre: 't', dateDocument: '01/01/2026', structure, entetes: ['a', 'b', 'c'], lignes: [['1', '2', '3']], signable: false };
    expect(table(composerPdf({ ...base, largeursColonnes: ['20%', '30%', '50%'] })).table.widths).toEqual(['20%', '30%', '50%']);
    expect(table(composerPdf({ ...base, largeursColonnes: ['34%', '66%'] })).table.widths).toEqual(['*', '*', '*']);
  });

  it('cellules : en-tête blanc sur bleu, zébrage des lignes paires, totaux gras sur gris, placement vertical', () => {
    const d: DocumentDescription = {
      titre: 't', dateDocument: '01/01/2026', structure, signable: false, densiteTableau: 'confort',
      entetes: ['a', 'b'],
      lignes: [['1', '2'], ['3', '4'], ['5', '6']],
      ligneTotaux: ['TOTAL (3)', '9'],
      alignements: ['left', 'right'],
      alignementsEntetes: [{ h: 'center', v: 'top', pad: 'normal' }, { h: 'right', v: 'middle', pad: 'confort' }],
      alignementsCellules: [[{ h: 'right', v: 'bottom', pad: 'compact' }, { h: 'left', v: 'middle', pad: 'normal' }]],
    };
    const corps = table(composerPdf(d)).table.body as Record<string, unknown>[][];
    expect(corps[0][0]).toMatchObject({ bold: true, color: '#FFFFFF', fillColor: '#1D3F91', alignment: 'center', margin: [0, 0, 0, 5] });
    expect(corps[0][1]).toMatchObject({ alignment: 'right', margin: [0, 4, 0, 4] });
    expect(corps[1][0]).toMatchObject({ alignment: 'right', margin: [0, 3, 0, 0] });
    expect(corps[1][0].fillColor).toBeUndefined();
    expect(corps[1][1]).toMatchObject({ alignment: 'left' });
    expect(corps[1][1].margin).toBeUndefined();
    expect(corps[2][0]).toMatchObject({ fillColor: '#F8FAFC', alignment: 'left' });
    expect(corps[3][1]).toMatchObject({ alignment: 'right' });
    expect(corps[3][1].fillColor).toBeUndefined();
    expect(corps[4][0]).toMatchObject({ text: 'TOTAL (3)', bold: true, fillColor: '#E4E7EC', alignment: 'left' });
  });

  it('traits : cadre et trait sous l’en-tête épais, couleurs des bords extérieurs', () => {
    const d: DocumentDescription = { titre: 't', dateDocument: '01/01/2026', structure, entetes: ['a', 'b'], lignes: [['1', '2'], ['3', '4']], signable: false };
    const t = table(composerPdf(d));
    const layout = t.layout as CustomTableLayout;
    const node = { table: t.table } as Parameters<NonNullable<CustomTableLayout['hLineWidth']>>[1];
    const h = [0, 1, 2, 3].map((i) => layout.hLineWidth?.(i, node));
    const hc = [0, 1, 2, 3].map((i) => layout.hLineColor instanceof Function ? layout.hLineColor(i, node, 0) : layout.hLineColor);
    const v = [0, 1, 2].map((i) => layout.vLineWidth?.(i, node));
    const vc = [0, 1, 2].map((i) => layout.vLineColor instanceof Function ? layout.vLineColor(i, node, 0) : layout.vLineColor);
    expect(h).toEqual([0.9, 0.9, 0.65, 0.9]);
    expect(hc).toEqual(['#64748B', '#94A3B8', '#94A3B8', '#64748B']);
    expect(v).toEqual([0.9, 0.65, 0.9]);
    expect(vc).toEqual(['#64748B', '#94A3B8', '#64748B']);
  });

  it('bande : bleu puis or sur la largeur utile', () => {
    for (const [o, bleu, or] of [['portrait', 399, 140], ['landscape', 582, 204]] as const) {
      const bande = (composerPdf({ titre: 't', dateDocument: '', structure, entetes: [], lignes: [], signable: false, orientation: o }).content as Content[])[0] as { canvas: { w: number; color: string }[] };
      expect(bande.canvas.map((r) => [r.w, r.color])).toEqual([[bleu, '#1D3F91'], [or, '#E8A808']]);
    }
  });
});

describe('PDF rendus et relus', () => {
  it('liste paysage : A4 horizontal, titre en majuscules, totaux, pied « Page 1 sur 1 », signature', async () => {
    const d = decrireDocumentModule(ctx, [vente(1), vente(2)], 'État — Ventes comptoir', 'landscape', 'liste');
    const pdf = await rendreEtLire(composerPdf(d), 'liste-paysage');
    capturerPng(pdf.chemin, 'liste-paysage');
    expect(pdf.taillePage).toMatch(/^841\.8\d x 595\.2\d$/);
    expect(pdf.nombrePages).toBe(1);
    expect(pdf.texte).toContain('ÉTAT — VENTES COMPTOIR');
    expect(pdf.texte).toMatch(/TOTAL \(2\)\s+.*3 000 FCFA/);
    expect(pdf.texte).toContain('A4 Paysage · Page 1 sur 1');
    expect(pdf.texte).toContain('Pharmacie du Port');
    expect(pdf.texte).toContain('Officine agréée n° 42');
    expect(pdf.texte).toContain('Date : 13/12/2026');
    expect(pdf.texte).toContain('Fait à Pointe-Noire, le 13/12/2026');
    expect(pdf.texte).toContain('Pharmacien titulaire');
    expect(pdf.texte).toContain('Signature et cachet');
    expect(pdf.texte).toContain('Dr Nadia Mbemba');
    expect(pdf.texte).not.toContain('Réf. :');
  });

  it('fiche paysage : 4 colonnes Rubrique / Information, référence dans l’en-tête', async () => {
    const d = decrireDocumentModule(ctx, [vente(7)], 'Vente / Ordonnance', 'landscape', 'fiche');
    const pdf = await rendreEtLire(composerPdf(d), 'fiche-paysage');
    capturerPng(pdf.chemin, 'fiche-paysage');
    expect(pdf.taillePage).toMatch(/^841\.8\d x 595\.2\d$/);
    expect(pdf.texte).toMatch(/Rubrique\s+Information\s+Rubrique\s+Information/);
    expect(pdf.texte).toContain('Réf. : VTE-0007');
    // 18 fields: row i holds field i and field i + 9
    expect(pdf.texte).toMatch(/N° ticket \/ ord\.\s+VTE-0007\s+Encaissé client\s+1 500 FCFA/);
    expect(pdf.texte).toMatch(/\n\s*Quantité\s+2\s+Montant reçu\s+0 FCFA\s*\n/);
    expect(pdf.texte).toContain('A4 Paysage · Page 1 sur 1');
  });

  it('fiche portrait : A4 vertical avec « Rubrique » et « Information enregistrée »', async () => {
    const d = decrireDocumentModule(ctx, [vente(3)], 'Vente / Ordonnance', 'portrait', 'fiche');
    const pdf = await rendreEtLire(composerPdf(d), 'fiche-portrait');
    capturerPng(pdf.chemin, 'fiche-portrait');
    expect(pdf.taillePage).toMatch(/^595\.2\d x 841\.8\d$/);
    expect(pdf.texte).toMatch(/Rubrique\s+Information enregistrée/);
    expect(pdf.texte).toContain('VENTE / ORDONNANCE');
    expect(pdf.texte).toContain('A4 Portrait · Page 1 sur 1');
  });

  it.each([
    ['portrait', 12, /^595/],
    ['landscape', 10, /^841/],
  ] as const)('fiche vierge %s : en-têtes et %i lignes numérotées, sans signature', async (o, n, taille) => {
    const pdf = await rendreEtLire(composerPdf(decrireFicheVierge(moduleVentes, structure, o, '13/12/2026')), `vierge-${o}`);
    capturerPng(pdf.chemin, `vierge-${o}`);
    expect(pdf.taillePage).toMatch(taille);
    expect(pdf.texte).toContain('FICHE DE SAISIE VIERGE — VENTES COMPTOIR, ORDONNANCES ET CONSEILS');
    expect(pdf.texte).toMatch(/Repère\s+N° ticket/);
    expect(pdf.texte).toMatch(/Reporté\s+Réf\. app/);
    const numeros = pdf.texte.split('\n').map((l) => /^\s*(\d+)\s+\[ ?\]\s*$/.exec(l)?.[1]).filter(Boolean);
    expect(numeros).toEqual(Array.from({ length: n }, (_, i) => String(i + 1)));
    expect(pdf.texte).not.toContain('Signature et cachet');
  });

  it('liste de 200 lignes : en-tête répété sur chaque page, pages numérotées, totaux à la fin', async () => {
    const fiches = Array.from({ length: 200 }, (_, i) => vente(i + 1));
    const d = decrireDocumentModule(ctx, fiches, 'État — Ventes', 'landscape', 'liste');
    const pdf = await rendreEtLire(composerPdf(d), 'liste-200');
    expect(pdf.nombrePages).toBeGreaterThan(3);
    pdf.pages.forEach((page, i) => {
      expect(page).toMatch(/N° ticket \/ ord\.\s+Date délivrance/);
      expect(page).toContain(`A4 Paysage · Page ${i + 1} sur ${pdf.nombrePages}`);
    });
    // every row is printed exactly once: none split, none lost
    for (const n of [1, 57, 200]) expect(pdf.texte.split(`VTE-${String(n).padStart(4, '0')}`)).toHaveLength(2);
    expect(pdf.pages[pdf.nombrePages - 1]).toContain('TOTAL (200)');
    expect(pdf.pages[pdf.nombrePages - 1]).toContain('300 000 FCFA');
  });

  it('signature : ville et fonction par défaut ; textes et chevrons imprimés tels quels', async () => {
    const d: DocumentDescription = {
      titre: 'Contrôle <b> & co', dateDocument: '02/03/2026', signable: true, orientation: 'portrait',
      structure: { nomOrganisme: 'A & B <Pharma>', villeSignature: '', signataireFonction: '  ' },
      entetes: ['Col'], lignes: [['x < y & z']],
    };
    const pdf = await rendreEtLire(composerPdf(d), 'signature-defauts');
    expect(pdf.texte).toContain('Fait à ________, le 02/03/2026');
    expect(pdf.texte).toContain('Le Responsable');
    expect(pdf.texte).toContain('CONTRÔLE <B> & CO');
    // small type: pdftotext may drop the spaces between the characters
    expect(pdf.texte.replace(/ /g, '')).toContain('x<y&z');
    expect(pdf.texte).toContain('A & B <Pharma>');
  });

  it('images : un logo, une signature et un cachet PNG sont intégrés, une image non prise en charge est ignorée', async () => {
    const png = 'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==';
    const d: DocumentDescription = {
      titre: 'Images', dateDocument: '02/03/2026', signable: true, entetes: ['a'], lignes: [['1']],
      structure: { nomOrganisme: 'P', afficherLogo: true, logoDataUrl: png, apposerSignature: true, signatureDataUrl: png, apposerCachet: true, cachetDataUrl: 'data:image/webp;base64,AAAA' },
    };
    const pdf = await rendreEtLire(composerPdf(d), 'images');
    expect(pdf.texte).toContain('Signature importée');
    expect(pdf.texte).not.toContain('Signature et cachet');
  });
});
