// Lays a document description out as an A4 PDF definition for the generator:
// heading band, organisation heading, double rule, title, one table with a
// repeated header row, optional totals, signature block and page footer.

import type { Content, ContextPageSize, CustomTableLayout, TableCell, TDocumentDefinitions } from 'pdfmake/interfaces';
import { geometrieA4, libelleCourtOrientation, type Orientation } from './orientations';
import { COULEURS, PADDING_PDF, type AlignementH, type AlignementResolu, type DocumentDescription, type Densite } from './types';

/** Font size of the table: smaller when many columns share the width. */
export function taillePoliceTableau(nombreEntetes: number, orientation: Orientation | undefined): number {
  const k = Math.max(1, nombreEntetes);
  if (orientation === 'landscape') return k >= 8 ? 8 : 8.5;
  return k >= 6 ? 8.2 : 9;
}

/** Cell padding of the table in points (horizontal, vertical). */
export function paddingTableau(densite: Densite | undefined, orientation: Orientation | undefined): { h: number; v: number } {
  const p = PADDING_PDF[densite ?? 'normal'] ?? PADDING_PDF.normal;
  return { h: orientation === 'landscape' ? p.h : Math.max(3.5, p.h - 0.5), v: p.v };
}

/** Images the generator can embed: PNG and JPEG data URLs. Anything else is left out. */
export function imageUtilisable(dataUrl: string | undefined): dataUrl is string {
  return typeof dataUrl === 'string' && /^data:image\/(png|jpe?g);base64,/i.test(dataUrl);
}

function lignesNonVides(...textes: (string | undefined)[]): string[] {
  return textes
    .flatMap((t) => String(t ?? '').split(/\r?\n/))
    .map((t) => t.trim())
    .filter(Boolean);
}

/** Extra cell margins that place the text vertically within taller rows. */
function margesVerticales(v: AlignementResolu['v'] | undefined, pad: Densite | undefined): [number, number, number, number] | undefined {
  const c = pad === 'confort' ? 4 : pad === 'compact' ? 1.5 : 2.5;
  if (v === 'top') return [0, 0, 0, 2 * c];
  if (v === 'bottom') return [0, 2 * c, 0, 0];
  if (v === 'middle' && pad === 'confort') return [0, c, 0, c];
  return undefined;
}

function ajuster(ligne: readonly string[] | undefined, n: number): string[] {
  const sortie = (ligne ?? []).slice(0, n).map((t) => String(t ?? ''));
  while (sortie.length < n) sortie.push('');
  return sortie;
}

function largeurs(d: DocumentDescription): (string | number)[] {
  const n = d.entetes.length;
  if (d.largeursColonnes && d.largeursColonnes.length === n) return [...d.largeursColonnes];
  return Array.from({ length: n }, () => '*');
}

function dispositionTableau(padding: { h: number; v: number }): CustomTableLayout {
  return {
    hLineWidth: (i, node) => (i === 0 || i === 1 || i === node.table.body.length ? 0.9 : 0.65),
    vLineWidth: (i, node) => (i === 0 || i === (node.table.widths?.length ?? 0) ? 0.9 : 0.65),
    hLineColor: (i, node) => (i === 0 || i === node.table.body.length ? COULEURS.attenue : COULEURS.lignes),
    vLineColor: (i, node) => (i === 0 || i === (node.table.widths?.length ?? 0) ? COULEURS.attenue : COULEURS.lignes),
    paddingLeft: () => padding.h,
    paddingRight: () => padding.h,
    paddingTop: () => padding.v,
    paddingBottom: () => padding.v,
  };
}

function tableau(d: DocumentDescription): Content | null {
  const n = d.entetes.length;
  if (n === 0) return null;
  const orientation = d.orientation ?? 'portrait';
  const taille = taillePoliceTableau(n, orientation);
  const densite = d.densiteTableau ?? 'normal';
  const alignement = (a: AlignementResolu | undefined, j: number): AlignementH => a?.h ?? d.alignements?.[j] ?? 'left';

  const entete: TableCell[] = d.entetes.map((t, j) => {
    const a = d.alignementsEntetes?.[j];
    const cellule: TableCell = { text: String(t ?? ''), bold: true, color: COULEURS.blanc, fillColor: COULEURS.bleu, fontSize: taille, alignment: alignement(a, j) };
    const m = margesVerticales(a?.v, a?.pad ?? densite);
    if (m) cellule.margin = m;
    return cellule;
  });
  const corps: TableCell[][] = d.lignes.map((ligne, i) =>
    ajuster(ligne, n).map((t, j) => {
      const a = d.alignementsCellules?.[i]?.[j];
      const cellule: TableCell = { text: t, fontSize: taille, alignment: alignement(a, j) };
      if (i % 2 === 1) cellule.fillColor = COULEURS.zebre;
      const m = margesVerticales(a?.v, a?.pad ?? densite);
      if (m) cellule.margin = m;
      return cellule;
    }),
  );
  const lignes: TableCell[][] = [entete, ...corps];
  if (d.ligneTotaux && d.ligneTotaux.length) {
    lignes.push(
      ajuster(d.ligneTotaux, n).map((t, j) => ({ text: t, bold: true, fontSize: taille, fillColor: COULEURS.totaux, alignment: d.alignements?.[j] ?? 'left' })),
    );
  }
  return {
    table: { headerRows: 1, dontBreakRows: true, widths: largeurs(d), body: lignes },
    layout: dispositionTableau(paddingTableau(densite, orientation)),
  };
}

function blocSignature(d: DocumentDescription): Content {
  const s = d.structure;
  const ville = String(s.villeSignature ?? '').trim() || '________';
  const fonction = String(s.signataireFonction ?? '').trim() || 'Le Responsable';
  const signature = s.apposerSignature && imageUtilisable(s.signatureDataUrl) ? s.signatureDataUrl : undefined;
  const cachet = s.apposerCachet && imageUtilisable(s.cachetDataUrl) ? s.cachetDataUrl : undefined;
  const pile: Content[] = [
    { text: `Fait à ${ville}, le ${d.dateDocument}`, fontSize: 8.5, color: COULEURS.secondaire2 },
    { text: fonction, fontSize: 10, bold: true, margin: [0, 3, 0, 0] },
  ];
  if (signature || cachet) {
    const images: Content[] = [];
    if (signature) images.push({ image: signature, fit: [105, 64], width: 105, alignment: 'center' });
    if (cachet) images.push({ image: cachet, fit: [72, 72], width: 72, alignment: 'center' });
    pile.push({ columns: [{ text: '', width: '*' }, ...images, { text: '', width: '*' }], columnGap: 8, margin: [0, 6, 0, 2] });
    pile.push({ text: 'Signature importée', fontSize: 7, italics: true, color: COULEURS.attenue });
  } else {
    pile.push({ text: 'Signature et cachet', fontSize: 8, color: COULEURS.secondaire3, margin: [0, 18, 0, 32] });
  }
  const nom = [s.signataireTitre, s.signataireNom].map((t) => String(t ?? '').trim()).filter(Boolean).join(' ');
  if (nom) pile.push({ text: nom, fontSize: 10, bold: true, color: COULEURS.bleu, margin: [0, 2, 0, 0] });
  return {
    unbreakable: true,
    margin: [0, 22, 0, 0],
    columns: [{ text: '', width: '*' }, { width: 240, stack: pile, alignment: 'center' }],
  };
}

/** Generator definition of the document described. */
export function composerPdf(d: DocumentDescription): TDocumentDefinitions {
  const orientation: Orientation = d.orientation === 'landscape' ? 'landscape' : 'portrait';
  const g = geometrieA4(orientation);
  const U = g.largeurUtilePt;
  const coupure = Math.round(0.74 * U);
  const s = d.structure;
  const logo = s.afficherLogo && imageUtilisable(s.logoDataUrl) ? s.logoDataUrl : undefined;
  const droite = lignesNonVides(s.mentionsDroite, d.reference ? `Réf. : ${d.reference}` : '', `Date : ${d.dateDocument}`);

  const contenu: Content[] = [
    {
      canvas: [
        { type: 'rect', x: 0, y: 0, w: coupure, h: 5, color: COULEURS.bleu },
        { type: 'rect', x: coupure, y: 0, w: U - coupure, h: 5, color: COULEURS.or },
      ],
      margin: [0, 0, 0, 10],
    },
    {
      columnGap: 10,
      margin: [0, 0, 0, 10],
      columns: [
        { width: '*', stack: lignesNonVides(s.nomOrganisme, ...(s.niveaux ?? [])).map((t) => ({ text: t })), fontSize: 9.5, bold: true, color: COULEURS.bleu },
        { width: 108, stack: logo ? [{ image: logo, fit: [96, 54], alignment: 'center' }] : [], alignment: 'center' },
        { width: '*', stack: droite.map((t) => ({ text: t })), alignment: 'right', fontSize: 8.5, color: COULEURS.secondaire },
      ],
    },
    {
      canvas: [
        { type: 'line', x1: 0, y1: 0, x2: U, y2: 0, lineWidth: 1.5, lineColor: COULEURS.bleu },
        { type: 'line', x1: 0, y1: 3, x2: U, y2: 3, lineWidth: 0.8, lineColor: COULEURS.or },
      ],
      margin: [0, 0, 0, 14],
    },
    { text: String(d.titre ?? '').toLocaleUpperCase('fr-FR'), style: 'titre', alignment: 'center', margin: [0, 0, 0, 12] },
  ];
  const table = tableau(d);
  if (table) contenu.push(table);
  if (d.signable) contenu.push(blocSignature(d));

  const court = libelleCourtOrientation(orientation);
  return {
    pageSize: 'A4',
    pageOrientation: orientation,
    pageMargins: [g.margePt, g.margePt, g.margePt, 42],
    info: { title: d.titre, creator: 'TALMEO Verolan', producer: 'TALMEO Verolan' },
    defaultStyle: { font: 'Roboto', fontSize: g.taillePolicePt, color: COULEURS.texte },
    styles: { titre: { fontSize: 13.5, bold: true, color: COULEURS.texte } },
    content: contenu,
    footer: (page: number, pages: number, _taille?: ContextPageSize): Content => ({
      margin: [g.margePt, 8, g.margePt, 16],
      columns: [
        { text: '', width: '*' },
        { text: `${court} · Page ${page} sur ${pages}`, width: 'auto', alignment: 'right', fontSize: 7.5, color: COULEURS.secondaire3 },
      ],
    }),
  };
}
