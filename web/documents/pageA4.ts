// The A4 page of a document description, laid out once: the band, the
// identity heading, the title, the table (a list or a record's sections) with
// its totals, the signature block and the footer. The PDF composer, the
// printable page and the on-screen preview all draw this model, so what the
// preview shows is what prints and what the PDF holds; each renderer only
// chooses how to draw it (points, HTML, React) and numbers its own pages.

import { libelleCourtOrientation, type Orientation } from './orientations';
import type { AlignementH, AlignementResolu, Densite, DocumentDescription } from './types';

/**
 * An image the page may show: inline PNG, JPEG, WebP or GIF data, nothing
 * else (no address, nothing that could leave its attribute). The PDF path
 * redraws WebP and GIF as PNG before composing (imagesPdf.ts).
 */
export function imageA4(dataUrl: string | undefined): string | null {
  return typeof dataUrl === 'string' && /^data:image\/(png|jpe?g|webp|gif);base64,[A-Za-z0-9+/=\s]*$/i.test(dataUrl) ? dataUrl : null;
}

export interface IdentiteA4 {
  /** Left: the organisation's name, then each of its levels. */
  organisme: string[];
  logo: string | null;
  /** Right, line by line: the mentions, the reference, the date. */
  mentions: string[];
}

export interface CelluleA4 {
  texte: string;
  alignement: AlignementResolu;
}

export interface TableauA4 {
  entetes: CelluleA4[];
  lignes: CelluleA4[][];
  totaux: CelluleA4[] | null;
  /** Column widths such as "34%", one per header; null for equal shares. */
  largeurs: string[] | null;
  densite: Densite;
}

export interface SignatureA4 {
  /** "Fait à {ville}, le {date}". */
  lieuDate: string;
  fonction: string;
  signature: string | null;
  cachet: string | null;
  /** "Signature importée" under the images, or "Signature et cachet" in place of them. */
  mention: string;
  /** The signatory's title and name, empty when there is none. */
  signataire: string;
}

export interface PageA4 {
  orientation: Orientation;
  /** The title as drawn (upper case). */
  titre: string;
  identite: IdentiteA4;
  tableau: TableauA4 | null;
  signature: SignatureA4 | null;
  /** The orientation named in the footer ("A4 Portrait" / "A4 Paysage"). */
  format: string;
}

function lignesNonVides(...textes: (string | undefined)[]): string[] {
  return textes
    .flatMap((t) => String(t ?? '').split(/\r?\n/))
    .map((t) => t.trim())
    .filter(Boolean);
}

const H = new Set<string>(['left', 'center', 'right']);
const V = new Set<string>(['top', 'middle', 'bottom']);
const DENSITES = new Set<string>(['compact', 'normal', 'confort']);

function resoudre(a: AlignementResolu | undefined, hColonne: AlignementH | undefined, densite: Densite): AlignementResolu {
  const h = a && H.has(a.h) ? a.h : hColonne && H.has(hColonne) ? hColonne : 'left';
  const v = a && V.has(a.v) ? a.v : 'middle';
  const pad = a && DENSITES.has(a.pad) ? a.pad : densite;
  return { h, v, pad };
}

function ajuster(ligne: readonly string[] | undefined, n: number): string[] {
  return Array.from({ length: n }, (_, j) => String(ligne?.[j] ?? ''));
}

function tableau(d: DocumentDescription): TableauA4 | null {
  const n = d.entetes.length;
  if (n === 0) return null;
  const densite: Densite = d.densiteTableau && DENSITES.has(d.densiteTableau) ? d.densiteTableau : 'normal';
  const colonne = (j: number) => d.alignements?.[j];
  return {
    entetes: d.entetes.map((t, j) => ({ texte: String(t ?? ''), alignement: resoudre(d.alignementsEntetes?.[j], colonne(j), densite) })),
    lignes: d.lignes.map((ligne, i) =>
      ajuster(ligne, n).map((texte, j) => ({ texte, alignement: resoudre(d.alignementsCellules?.[i]?.[j], colonne(j), densite) })),
    ),
    totaux: d.ligneTotaux?.length ? ajuster(d.ligneTotaux, n).map((texte, j) => ({ texte, alignement: resoudre(undefined, colonne(j), densite) })) : null,
    largeurs: d.largeursColonnes && d.largeursColonnes.length === n ? [...d.largeursColonnes] : null,
    densite,
  };
}

function signature(d: DocumentDescription): SignatureA4 | null {
  if (!d.signable) return null;
  const s = d.structure;
  const image = (appliquer: boolean | undefined, dataUrl: string | undefined) => (appliquer ? imageA4(dataUrl) : null);
  const sig = image(s.apposerSignature, s.signatureDataUrl);
  const cachet = image(s.apposerCachet, s.cachetDataUrl);
  return {
    lieuDate: `Fait à ${String(s.villeSignature ?? '').trim() || '________'}, le ${d.dateDocument}`,
    fonction: String(s.signataireFonction ?? '').trim() || 'Le Responsable',
    signature: sig,
    cachet,
    mention: sig || cachet ? 'Signature importée' : 'Signature et cachet',
    signataire: [s.signataireTitre, s.signataireNom]
      .map((t) => String(t ?? '').trim())
      .filter(Boolean)
      .join(' '),
  };
}

/** The page model of a description. */
export function pageA4(d: DocumentDescription): PageA4 {
  const orientation: Orientation = d.orientation === 'landscape' ? 'landscape' : 'portrait';
  const s = d.structure;
  return {
    orientation,
    titre: String(d.titre ?? '').toLocaleUpperCase('fr-FR'),
    identite: {
      organisme: lignesNonVides(s.nomOrganisme, ...(s.niveaux ?? [])),
      logo: s.afficherLogo ? imageA4(s.logoDataUrl) : null,
      mentions: lignesNonVides(s.mentionsDroite, d.reference ? `Réf. : ${d.reference}` : '', `Date : ${d.dateDocument}`),
    },
    tableau: tableau(d),
    signature: signature(d),
    format: libelleCourtOrientation(orientation),
  };
}

/** The footer's text on page `n` of `total`. */
export function textePied(page: Pick<PageA4, 'format'>, n: number, total: number): string {
  return `${page.format} · Page ${n} sur ${total}`;
}
