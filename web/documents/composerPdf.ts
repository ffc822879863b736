// Lays a document description out as an A4 PDF definition for the generator:
// heading band, organisation heading, double rule, title, one table with a
// repeated header row, optional totals, signature block and page footer.

import type { Content, ContextPageSize, CustomTableLayout, TableCell, TDocumentDefinitions } from 'pdfmake/interfaces';
import { NOM_APPLICATION } from '../identite';
import { geometrieA4, type Orientation } from './orientations';
import { imageA4, pageA4, textePied, type CelluleA4, type SignatureA4, type TableauA4 } from './pageA4';
import { COULEURS, PADDING_PDF, type AlignementResolu, type DocumentDescription, type Densite } from './types';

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
export function imageUtilisable(dataUrl: string | null | undefined): dataUrl is string {
  return imageA4(dataUrl ?? undefined) !== null && /^data:image\/(png|jpe?g);/i.test(dataUrl ?? '');
}

/** The page's image when the generator can embed it. */
const pourPdf = (image: string | null): string | null => (imageUtilisable(image) ? image : null);

/** Extra cell margins that place the text vertically within taller rows. */
function margesVerticales(v: AlignementResolu['v'], pad: Densite): [number, number, number, number] | undefined {
  const c = pad === 'confort' ? 4 : pad === 'compact' ? 1.5 : 2.5;
  if (v === 'top') return [0, 0, 0, 2 * c];
  if (v === 'bottom') return [0, 2 * c, 0, 0];
  if (v === 'middle' && pad === 'confort') return [0, c, 0, c];
  return undefined;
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

function tableau(t: TableauA4, orientation: Orientation): Content {
  const taille = taillePoliceTableau(t.entetes.length, orientation);
  type Style = { bold?: boolean; color?: string; fillColor?: string };
  const cellule = (c: CelluleA4, style: Style, placer = true): TableCell => {
    const m = placer ? margesVerticales(c.alignement.v, c.alignement.pad) : undefined;
    // The font size is the table's, inherited rather than repeated in each cell.
    return { text: c.texte, alignment: c.alignement.h, ...style, ...(m ? { margin: m } : {}) };
  };
  const lignes: TableCell[][] = [
    t.entetes.map((c) => cellule(c, { bold: true, color: COULEURS.blanc, fillColor: COULEURS.bleu })),
    ...t.lignes.map((ligne, i) => ligne.map((c) => cellule(c, i % 2 === 1 ? { fillColor: COULEURS.zebre } : {}))),
  ];
  if (t.totaux) lignes.push(t.totaux.map((c) => cellule(c, { bold: true, fillColor: COULEURS.totaux }, false)));
  return {
    fontSize: taille,
    table: { headerRows: 1, dontBreakRows: true, widths: t.largeurs ?? t.entetes.map(() => '*'), body: lignes },
    layout: dispositionTableau(paddingTableau(t.densite, orientation)),
  };
}

function blocSignature(s: SignatureA4): Content {
  const pile: Content[] = [
    { text: s.lieuDate, fontSize: 8.5, color: COULEURS.secondaire2 },
    { text: s.fonction, fontSize: 10, bold: true, margin: [0, 3, 0, 0] },
  ];
  if (s.signature || s.cachet) {
    const images: Content[] = [];
    const signature = pourPdf(s.signature);
    const cachet = pourPdf(s.cachet);
    if (signature) images.push({ image: signature, fit: [105, 64], width: 105, alignment: 'center' });
    if (cachet) images.push({ image: cachet, fit: [72, 72], width: 72, alignment: 'center' });
    pile.push({ columns: [{ text: '', width: '*' }, ...images, { text: '', width: '*' }], columnGap: 8, margin: [0, 6, 0, 2] });
    pile.push({ text: s.mention, fontSize: 7, italics: true, color: COULEURS.attenue });
  } else {
    pile.push({ text: s.mention, fontSize: 8, color: COULEURS.secondaire3, margin: [0, 18, 0, 32] });
  }
  if (s.signataire) pile.push({ text: s.signataire, fontSize: 10, bold: true, color: COULEURS.bleu, margin: [0, 2, 0, 0] });
  return {
    unbreakable: true,
    margin: [0, 22, 0, 0],
    columns: [{ text: '', width: '*' }, { width: 240, stack: pile, alignment: 'center' }],
  };
}

/** Generator definition of the document described. */
export function composerPdf(d: DocumentDescription): TDocumentDefinitions {
  const page = pageA4(d);
  const orientation = page.orientation;
  const g = geometrieA4(orientation);
  const U = g.largeurUtilePt;
  const coupure = Math.round(0.74 * U);
  const { organisme, mentions } = page.identite;
  const logo = pourPdf(page.identite.logo);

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
        { width: '*', stack: organisme.map((t) => ({ text: t })), fontSize: 9.5, bold: true, color: COULEURS.bleu },
        { width: 108, stack: logo ? [{ image: logo, fit: [96, 54], alignment: 'center' }] : [], alignment: 'center' },
        { width: '*', stack: mentions.map((t) => ({ text: t })), alignment: 'right', fontSize: 8.5, color: COULEURS.secondaire },
      ],
    },
    {
      canvas: [
        { type: 'line', x1: 0, y1: 0, x2: U, y2: 0, lineWidth: 1.5, lineColor: COULEURS.bleu },
        { type: 'line', x1: 0, y1: 3, x2: U, y2: 3, lineWidth: 0.8, lineColor: COULEURS.or },
      ],
      margin: [0, 0, 0, 14],
    },
    { text: page.titre, style: 'titre', alignment: 'center', margin: [0, 0, 0, 12] },
  ];
  if (page.tableau) contenu.push(tableau(page.tableau, orientation));
  if (page.signature) contenu.push(blocSignature(page.signature));

  return {
    pageSize: 'A4',
    pageOrientation: orientation,
    pageMargins: [g.margePt, g.margePt, g.margePt, 42],
    info: { title: d.titre, creator: NOM_APPLICATION, producer: NOM_APPLICATION },
    defaultStyle: { font: 'Roboto', fontSize: g.taillePolicePt, color: COULEURS.texte },
    styles: { titre: { fontSize: 13.5, bold: true, color: COULEURS.texte } },
    content: contenu,
    footer: (numero: number, pages: number, _taille?: ContextPageSize): Content => ({
      margin: [g.margePt, 8, g.margePt, 16],
      columns: [
        { text: '', width: '*' },
        { text: textePied(page, numero, pages), width: 'auto', alignment: 'right', fontSize: 7.5, color: COULEURS.secondaire3 },
      ],
    }),
  };
}
