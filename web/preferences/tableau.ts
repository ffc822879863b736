// Table display settings per module: density, and per column and per cell the
// horizontal and vertical alignment and inner margins. Stored on this device
// only, under one key for all modules; every read is normalised.
//
// web/preferences holds the display settings that documents use as well as the
// screens; it imports only engine types and never the screens (web/ui).

import type { TypeChamp } from '../engine';
import { ecrireTexte, lireJson } from './stockageLocal';
import { estObjet } from '../engine/objets';

export const CLE_ALIGNEMENT = 'talmeo-table-align-v1';
export const ID_LIGNE_ENTETE = '__header__';

export type AlignementH = 'left' | 'center' | 'right';
export type AlignementV = 'top' | 'middle' | 'bottom';
export type Densite = 'compact' | 'normal' | 'confort';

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

export interface AlignementResolu {
  h: AlignementH;
  v: AlignementV;
  pad: Densite;
}

const VALEURS_H: readonly string[] = ['left', 'center', 'right'];
const VALEURS_V: readonly string[] = ['top', 'middle', 'bottom'];
const DENSITES: readonly string[] = ['compact', 'normal', 'confort'];

/** Inner margins of table cells on screen, in the preview and on the printable page, by density. */
export const MARGES_DENSITE: Readonly<Record<Densite, string>> = Object.freeze({
  compact: '6px 9px',
  normal: '10px 12px',
  confort: '14px 16px',
});

export function estDensite(v: unknown): v is Densite {
  return typeof v === 'string' && DENSITES.includes(v);
}

export function reglagesParDefaut(): ReglagesTableau {
  return { densiteGlobale: 'normal', colonnes: {}, cellules: {} };
}

export function cleCellule(idLigne: string, cleColonne: string): string {
  return `${idLigne}::${cleColonne}`;
}

function normaliserEntree(valeur: unknown): EntreeAlignement | null {
  if (!estObjet(valeur)) return null;
  const entree: EntreeAlignement = {};
  if (typeof valeur.h === 'string' && VALEURS_H.includes(valeur.h)) entree.h = valeur.h as AlignementH;
  if (typeof valeur.v === 'string' && VALEURS_V.includes(valeur.v)) entree.v = valeur.v as AlignementV;
  if (typeof valeur.pad === 'string' && DENSITES.includes(valeur.pad)) entree.pad = valeur.pad as Densite;
  return Object.keys(entree).length > 0 ? entree : null;
}

function normaliserCarte(valeur: unknown): Record<string, EntreeAlignement> {
  const carte: Record<string, EntreeAlignement> = {};
  if (!estObjet(valeur)) return carte;
  for (const [cle, brut] of Object.entries(valeur)) {
    const entree = normaliserEntree(brut);
    if (entree) carte[cle] = entree;
  }
  return carte;
}

/** Any stored value as valid settings: unknown values dropped, empty entries removed. */
export function normaliserReglages(valeur: unknown): ReglagesTableau {
  if (!estObjet(valeur)) return reglagesParDefaut();
  const densite = valeur.densiteGlobale;
  return {
    densiteGlobale: typeof densite === 'string' && DENSITES.includes(densite) ? (densite as Densite) : 'normal',
    colonnes: normaliserCarte(valeur.colonnes),
    cellules: normaliserCarte(valeur.cellules),
  };
}

/** The whole stored map (module id → settings), normalised; empty on any failure. */
export function lireToutesReglages(): Record<string, ReglagesTableau> {
  const brut = lireJson(CLE_ALIGNEMENT);
  const carte: Record<string, ReglagesTableau> = {};
  if (!estObjet(brut)) return carte;
  for (const [moduleId, valeur] of Object.entries(brut)) carte[moduleId] = normaliserReglages(valeur);
  return carte;
}

export function lireReglagesTableau(moduleId: string): ReglagesTableau {
  return lireToutesReglages()[moduleId] ?? reglagesParDefaut();
}

export function enregistrerReglagesTableau(moduleId: string, reglages: unknown): ReglagesTableau {
  const normalises = normaliserReglages(reglages);
  const carte = lireToutesReglages();
  carte[moduleId] = normalises;
  ecrireTexte(CLE_ALIGNEMENT, JSON.stringify(carte));
  return normalises;
}

export function reinitialiserReglagesTableau(moduleId: string): ReglagesTableau {
  return enregistrerReglagesTableau(moduleId, reglagesParDefaut());
}

function fusionner(entree: EntreeAlignement | undefined, changement: EntreeAlignement): EntreeAlignement {
  return normaliserEntree({ ...entree, ...changement }) ?? {};
}

export function modifierCellule(
  reglages: ReglagesTableau,
  idLigne: string,
  cleColonne: string,
  changement: EntreeAlignement,
): ReglagesTableau {
  const cle = cleCellule(idLigne, cleColonne);
  return { ...reglages, cellules: { ...reglages.cellules, [cle]: fusionner(reglages.cellules[cle], changement) } };
}

export function modifierColonne(reglages: ReglagesTableau, cleColonne: string, changement: EntreeAlignement): ReglagesTableau {
  return {
    ...reglages,
    colonnes: { ...reglages.colonnes, [cleColonne]: fusionner(reglages.colonnes[cleColonne], changement) },
  };
}

export function modifierDensite(reglages: ReglagesTableau, densite: Densite): ReglagesTableau {
  return { ...reglages, densiteGlobale: densite };
}

const MOTS_CALCULE_NUMERIQUE = [
  'total', 'reste', 'valeur', 'montant', 'cout', 'recette', 'solde', 'net', 'brut', 'prix', 'part', 'ecart',
  'arriere', 'avance', 'moyenne', 'note', 'taux', 'qte', 'quantite', 'nb', 'nombre',
];
const MOTS_NUMERIQUE = [
  'montant', 'prix', 'total', 'reste', 'solde', 'tarif', 'cout', 'recette', 'salaire', 'frais', 'ecolage',
  'acompte', 'versement', 'qte', 'quantite', 'moyenne',
];
const PREFIXES_CENTRES = [
  'code', 'ref', 'reference', 'numero', 'num', 'matricule', 'immatriculation', 'prefixe', 'identifiant',
];

/** Default horizontal alignment of a column from its key and field type. */
export function alignementParDefaut(cleColonne: string, type?: TypeChamp | string): AlignementH {
  const cle = cleColonne.toLowerCase();
  const contient = (mots: readonly string[]) => mots.some((m) => cle.includes(m));
  if (type === 'montant' || type === 'decimal' || type === 'entier') return 'right';
  if (type === 'calcule' ? contient(MOTS_CALCULE_NUMERIQUE) : contient(MOTS_NUMERIQUE)) return 'right';
  const debut = cle.trim();
  if (
    type === 'date' ||
    type === 'statut' ||
    PREFIXES_CENTRES.some((p) => debut.startsWith(p)) ||
    /^id(?![a-z0-9_])/.test(debut) ||
    contient(['date', 'statut', 'etat'])
  ) {
    return 'center';
  }
  return 'left';
}

/** The alignment used for one cell: cell entry, then column entry, then defaults. */
export function resoudreAlignement(
  reglages: ReglagesTableau,
  idLigne: string,
  cleColonne: string,
  type?: TypeChamp | string,
): AlignementResolu {
  const cellule = reglages.cellules[cleCellule(idLigne, cleColonne)] ?? {};
  const colonne = reglages.colonnes[cleColonne] ?? {};
  return {
    h: cellule.h ?? colonne.h ?? alignementParDefaut(cleColonne, type),
    v: cellule.v ?? colonne.v ?? 'middle',
    pad: cellule.pad ?? colonne.pad ?? reglages.densiteGlobale ?? 'normal',
  };
}

/** Number of settings in force (shown after "Alignement"). */
export function nombreReglages(reglages: ReglagesTableau): number {
  return (
    Object.keys(reglages.cellules).length +
    Object.keys(reglages.colonnes).length +
    (reglages.densiteGlobale !== 'normal' ? 1 : 0)
  );
}
