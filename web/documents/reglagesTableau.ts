// Reading side of the per-module table display settings (density and the
// alignment of columns and cells), as documents need them: the stored map
// under "talmeo-table-align-v1", normalised, and the alignment of one cell.

import type { TypeChamp } from '../engine';
import { estDensite, type AlignementH, type AlignementResolu, type AlignementV, type Densite } from './types';

export const CLE_REGLAGES_TABLEAU = 'talmeo-table-align-v1';
export const LIGNE_ENTETE = '__header__';

export interface EntreeAlignement {
  h?: AlignementH;
  v?: AlignementV;
  pad?: Densite;
}

export interface ReglagesTableau {
  densiteGlobale: Densite;
  colonnes: Record<string, EntreeAlignement>;
  cellules: Record<string, EntreeAlignement>;
}

export function reglagesParDefaut(): ReglagesTableau {
  return { densiteGlobale: 'normal', colonnes: {}, cellules: {} };
}

function normaliserEntree(brut: unknown): EntreeAlignement | null {
  if (!brut || typeof brut !== 'object') return null;
  const e = brut as Record<string, unknown>;
  const sortie: EntreeAlignement = {};
  if (e.h === 'left' || e.h === 'center' || e.h === 'right') sortie.h = e.h;
  if (e.v === 'top' || e.v === 'middle' || e.v === 'bottom') sortie.v = e.v;
  if (estDensite(e.pad)) sortie.pad = e.pad;
  return Object.keys(sortie).length ? sortie : null;
}

function normaliserCarte(brut: unknown): Record<string, EntreeAlignement> {
  const sortie: Record<string, EntreeAlignement> = {};
  if (!brut || typeof brut !== 'object') return sortie;
  for (const [cle, valeur] of Object.entries(brut)) {
    const e = normaliserEntree(valeur);
    if (e) sortie[cle] = e;
  }
  return sortie;
}

export function normaliserReglages(brut: unknown): ReglagesTableau {
  if (!brut || typeof brut !== 'object' || Array.isArray(brut)) return reglagesParDefaut();
  const r = brut as Record<string, unknown>;
  return {
    densiteGlobale: estDensite(r.densiteGlobale) ? r.densiteGlobale : 'normal',
    colonnes: normaliserCarte(r.colonnes),
    cellules: normaliserCarte(r.cellules),
  };
}

/** The module's stored settings, or the defaults on any storage or parsing failure. */
export function lireReglagesTableau(moduleId: string): ReglagesTableau {
  try {
    const brut = typeof localStorage === 'undefined' ? null : localStorage.getItem(CLE_REGLAGES_TABLEAU);
    if (!brut) return reglagesParDefaut();
    const carte: unknown = JSON.parse(brut);
    if (!carte || typeof carte !== 'object') return reglagesParDefaut();
    return normaliserReglages((carte as Record<string, unknown>)[moduleId]);
  } catch {
    return reglagesParDefaut();
  }
}

const NUM_CALCULE = ['total', 'reste', 'valeur', 'montant', 'cout', 'recette', 'solde', 'net', 'brut', 'prix', 'part', 'ecart', 'arriere', 'avance', 'moyenne', 'note', 'taux', 'qte', 'quantite', 'nb', 'nombre'];
const NUM_AUTRE = ['montant', 'prix', 'total', 'reste', 'solde', 'tarif', 'cout', 'recette', 'salaire', 'frais', 'ecolage', 'acompte', 'versement', 'qte', 'quantite', 'moyenne'];
const DEBUTS_CENTRES = ['code', 'ref', 'reference', 'numero', 'num', 'matricule', 'immatriculation', 'prefixe', 'identifiant'];

/** Default horizontal alignment of a column: numbers right, codes, dates and statuses centred. */
export function alignementParDefaut(cle: string, type: TypeChamp | undefined): AlignementH {
  const c = cle.trim().toLowerCase();
  if (type === 'montant' || type === 'decimal' || type === 'entier') return 'right';
  if (type === 'calcule' ? NUM_CALCULE.some((m) => c.includes(m)) : NUM_AUTRE.some((m) => c.includes(m))) return 'right';
  if (type === 'date' || type === 'statut') return 'center';
  if (DEBUTS_CENTRES.some((d) => c.startsWith(d)) || /^id(?![a-z0-9_])/.test(c)) return 'center';
  if (c.includes('date') || c.includes('statut') || c.includes('etat')) return 'center';
  return 'left';
}

/** The alignment of one cell: its own entry, then its column's, then the defaults. */
export function resoudreAlignement(
  reglages: ReglagesTableau,
  ligneId: string,
  colonne: string,
  type: TypeChamp | undefined,
): AlignementResolu {
  const cellule = reglages.cellules[`${ligneId}::${colonne}`] ?? {};
  const col = reglages.colonnes[colonne] ?? {};
  return {
    h: cellule.h ?? col.h ?? alignementParDefaut(colonne, type),
    v: cellule.v ?? col.v ?? 'middle',
    pad: cellule.pad ?? col.pad ?? reglages.densiteGlobale ?? 'normal',
  };
}
