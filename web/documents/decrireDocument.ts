// Turns records of one module into a document description: a record sheet
// (one record) or a list with its column rules, per-cell alignments and
// totals row.

import { dateDuJour, estMonetaire, formaterMontant, num, type Fiche, type FieldDefinition, type ModuleDefinition, type TypeChamp } from '../engine';
import { geometrieA4, type Orientation, type TypeDocument } from './orientations';
import type { AlignementResolu, Densite, DocumentDescription, StructureDocument } from './types';

/** Row id of the header row in the table display settings. */
export const LIGNE_ENTETE = '__header__';

/**
 * The module's table display settings as the screens keep them: the table
 * density and the alignment resolved for one cell (row id, column key).
 */
export interface AlignementsModule {
  densite: Densite;
  resoudre(ligneId: string, colonne: string, type: TypeChamp | undefined): AlignementResolu;
}

/** Without display settings: left-aligned, centred vertically, normal density. */
export const ALIGNEMENTS_NEUTRES: AlignementsModule = {
  densite: 'normal',
  resoudre: () => ({ h: 'left', v: 'middle', pad: 'normal' }),
};

/** What a description needs besides the records: the module and the shell's profile and currency. */
export interface ContexteDocument {
  module: ModuleDefinition;
  structure: StructureDocument;
  devise: string;
  /** The module's table display settings (neutral when absent). */
  alignements?: AlignementsModule;
  /** Today's date, "JJ/MM/AAAA"; the device's date when absent. */
  date?: string;
}

function texte(valeur: unknown): string {
  return valeur === undefined || valeur === null ? '' : String(valeur).trim();
}

function valeurCellule(champ: FieldDefinition | undefined, cle: string, fiche: Fiche, devise: string): string {
  if (champ && estMonetaire(cle, champ.type)) return formaterMontant(num(fiche[cle]), devise);
  return texte(fiche[cle]);
}

/** The record's reference: its first list column, else the first 8 characters of its id. */
export function referenceFiche(module: ModuleDefinition, fiche: Fiche): string {
  const premiere = module.colonnes[0];
  const valeur = premiere === undefined ? '' : texte(fiche[premiere]);
  return valeur || String(fiche.id ?? '').slice(0, 8);
}

/** Column keys of a list document in that orientation. */
export function colonnesListe(module: ModuleDefinition, orientation: Orientation): string[] {
  const max = geometrieA4(orientation).maxColonnes;
  const colonnes: string[] = [...module.colonnes];
  if (orientation === 'landscape') {
    for (const champ of module.champs) {
      if (colonnes.length >= max) break;
      if (champ.type === 'textarea' || colonnes.includes(champ.cle)) continue;
      colonnes.push(champ.cle);
    }
  }
  return colonnes.slice(0, max);
}

function decrireFiche(ctx: ContexteDocument, fiche: Fiche, orientation: Orientation): Partial<DocumentDescription> {
  const paires = ctx.module.champs.map((champ) => {
    const v = valeurCellule(champ, champ.cle, fiche, ctx.devise);
    return [champ.libelle, v === '' ? '—' : v];
  });
  if (orientation === 'landscape') {
    const h = Math.ceil(paires.length / 2);
    const lignes: string[][] = [];
    for (let i = 0; i < h; i++) lignes.push([...paires[i], ...(paires[i + h] ?? ['', ''])]);
    return {
      entetes: ['Rubrique', 'Information', 'Rubrique', 'Information'],
      lignes,
      alignements: ['left', 'left', 'left', 'left'],
      largeursColonnes: ['19%', '31%', '19%', '31%'],
    };
  }
  return {
    entetes: ['Rubrique', 'Information enregistrée'],
    lignes: paires,
    alignements: ['left', 'left'],
    largeursColonnes: ['34%', '66%'],
  };
}

function decrireListe(ctx: ContexteDocument, fiches: readonly Fiche[], orientation: Orientation): Partial<DocumentDescription> {
  const reglages = ctx.alignements ?? ALIGNEMENTS_NEUTRES;
  const colonnes = colonnesListe(ctx.module, orientation);
  const champs = colonnes.map((cle) => ctx.module.champs.find((c) => c.cle === cle));
  const monetaires = colonnes.map((cle, i) => Boolean(champs[i] && estMonetaire(cle, champs[i]?.type)));
  const alignementsEntetes = colonnes.map((cle, i) => reglages.resoudre(LIGNE_ENTETE, cle, champs[i]?.type));
  const description: Partial<DocumentDescription> = {
    entetes: colonnes.map((cle, i) => champs[i]?.libelle ?? cle),
    lignes: fiches.map((f) => colonnes.map((cle, i) => valeurCellule(champs[i], cle, f, ctx.devise))),
    alignementsEntetes,
    alignements: alignementsEntetes.map((a) => a.h),
    alignementsCellules: fiches.map((f) =>
      colonnes.map((cle, i) => reglages.resoudre(String(f.id), cle, champs[i]?.type)),
    ),
    densiteTableau: reglages.densite,
  };
  if (fiches.length >= 2 && monetaires.some(Boolean)) {
    description.ligneTotaux = colonnes.map((cle, i) => {
      if (i === 0) return `TOTAL (${fiches.length})`;
      if (!monetaires[i]) return '';
      return formaterMontant(fiches.reduce((s, f) => s + num(f[cle]), 0), ctx.devise);
    });
  }
  return description;
}

/**
 * Describes module records as a document: a record sheet for type "fiche"
 * with exactly one record, a list otherwise.
 */
export function decrireDocumentModule(
  ctx: ContexteDocument,
  fiches: readonly Fiche[],
  titre: string,
  orientation: Orientation,
  typeDocument: TypeDocument,
  signable = true,
): DocumentDescription {
  const estFiche = typeDocument === 'fiche' && fiches.length === 1;
  const corps = estFiche ? decrireFiche(ctx, fiches[0], orientation) : decrireListe(ctx, fiches, orientation);
  const description: DocumentDescription = {
    titre,
    dateDocument: ctx.date ?? dateDuJour(),
    structure: ctx.structure,
    entetes: [],
    lignes: [],
    densiteTableau: 'normal',
    ...corps,
    signable,
    orientation,
  };
  if (fiches.length === 1) description.reference = referenceFiche(ctx.module, fiches[0]);
  return description;
}
