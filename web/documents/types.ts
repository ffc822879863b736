// The one input of every PDF, printable page and on-screen preview: a
// document description, plus the shapes it is made of.

import type { AlignementH, AlignementResolu, AlignementV, Densite } from '../preferences/tableau';
import type { Orientation } from './orientations';

export type { AlignementH, AlignementResolu, AlignementV, Densite };

/** The part of the organisation profile that documents print. */
export interface StructureDocument {
  nomOrganisme: string;
  niveaux?: readonly string[];
  mentionsDroite?: string;
  afficherLogo?: boolean;
  logoDataUrl?: string;
  villeSignature?: string;
  signataireFonction?: string;
  signataireTitre?: string;
  signataireNom?: string;
  apposerSignature?: boolean;
  signatureDataUrl?: string;
  apposerCachet?: boolean;
  cachetDataUrl?: string;
}

export interface DocumentDescription {
  titre: string;
  reference?: string;
  /** JJ/MM/AAAA */
  dateDocument: string;
  structure: StructureDocument;
  entetes: string[];
  lignes: string[][];
  ligneTotaux?: string[];
  alignements?: AlignementH[];
  alignementsEntetes?: AlignementResolu[];
  alignementsCellules?: AlignementResolu[][];
  /** Widths such as "34%"; used only with exactly one width per header. */
  largeursColonnes?: string[];
  densiteTableau?: Densite;
  signable: boolean;
  orientation?: Orientation;
}

/** Cell padding of the PDF table by density, in points. */
export const PADDING_PDF: Record<Densite, { h: number; v: number }> = {
  compact: { h: 3.5, v: 3 },
  normal: { h: 5, v: 4.8 },
  confort: { h: 7.5, v: 7.2 },
};

export const COULEURS = {
  bleu: '#1D3F91',
  or: '#E8A808',
  texte: '#111318',
  secondaire: '#334155',
  secondaire2: '#475569',
  secondaire3: '#5A6070',
  attenue: '#64748B',
  lignes: '#94A3B8',
  zebre: '#F8FAFC',
  totaux: '#E4E7EC',
  blanc: '#FFFFFF',
} as const;
