// Rules attached to field keys and values: display key of a record, status
// colour, money-like fields, telephone inputs and the reference copy rules.

import type { ModuleDefinition, TypeChamp, Valeur, Valeurs } from './types';

const CLES_AFFICHAGE = [
  'numero_evenement',
  'numero_contrat',
  'immatriculation',
  'nom_complet',
  'designation',
  'libelle',
  'numero_dossier',
  'code_client',
  'code_produit',
  'reference_article',
  'numero',
  'id',
] as const;

function nonVide(valeur: unknown): valeur is Valeur {
  return valeur !== undefined && valeur !== null && String(valeur).trim() !== '';
}

/** Text by which a record is designated in reference fields and messages. */
export function cleAffichage(fiche: Valeurs): string {
  for (const cle of CLES_AFFICHAGE) {
    const v = fiche[cle];
    if (nonVide(v)) return String(v).trim();
  }
  for (const [cle, v] of Object.entries(fiche)) {
    if (/^(numero|reference|code)/.test(cle) && nonVide(v)) return String(v).trim();
  }
  return fiche.id == null ? '' : String(fiche.id);
}

export type ClasseStatut = 'vert' | 'orange' | 'rouge' | 'gris' | '';

const GROUPES_STATUT: readonly [ClasseStatut, readonly string[]][] = [
  ['vert', ['pay', 'valid', 'term', 'actif', 'service', 'confirm']],
  ['orange', ['attent', 'cours', 'bas', 'planif', 'garage', 'suivi']],
  ['rouge', ['annul', 'rejet', 'retard', 'suspend']],
  ['gris', ['archiv']],
];

/** Badge colour of a status text; the first matching group decides. */
export function classeStatut(statut: unknown): ClasseStatut {
  const texte = statut == null ? '' : String(statut).toLowerCase();
  for (const [classe, morceaux] of GROUPES_STATUT) {
    if (morceaux.some((m) => texte.includes(m))) return classe;
  }
  return '';
}

const MORCEAUX_MONETAIRES = ['total', 'reste', 'valeur', 'montant', 'cout', 'recette'];

/** Money-like fields are shown with the money format and sorted as numbers. */
export function estMonetaire(cle: string, type: TypeChamp | undefined): boolean {
  if (type === 'montant') return true;
  return type === 'calcule' && MORCEAUX_MONETAIRES.some((m) => cle.includes(m));
}

/** A text field whose key names a telephone gets a telephone input. */
export function estChampTelephone(cle: string): boolean {
  const c = cle.toLowerCase();
  return c.includes('telephone') || c.includes('tel') || c.includes('whatsapp');
}

/** Values copied from a referenced record into the current one when it is chosen. */
const REGLES_COPIE: readonly { source: string; cible: string; nombre: boolean }[] = [
  { source: 'prix_unitaire', cible: 'prix_unitaire', nombre: true },
  { source: 'chauffeur_nom', cible: 'chauffeur_nom', nombre: false },
  { source: 'versement_attendu', cible: 'montant_attendu', nombre: true },
];

function enNombre(valeur: Valeur | undefined): number | '' {
  if (valeur === null || valeur === undefined || String(valeur).trim() === '') return '';
  const n = Number(valeur);
  return Number.isFinite(n) ? n : '';
}

/**
 * Applies the reference copy rules: returns a copy of `valeurs` with the
 * values taken from `referencee`, each rule applying only when the referenced
 * record has the source key and the module has the target field.
 */
export function copierDepuisReference(
  module: ModuleDefinition,
  valeurs: Valeurs,
  referencee: Valeurs,
): Record<string, Valeur | undefined> {
  const copie: Record<string, Valeur | undefined> = { ...valeurs };
  for (const regle of REGLES_COPIE) {
    if (!Object.hasOwn(referencee, regle.source)) continue;
    if (!module.champs.some((c) => c.cle === regle.cible)) continue;
    const v = referencee[regle.source];
    copie[regle.cible] = regle.nombre ? enNombre(v) : v == null ? '' : String(v);
  }
  return copie;
}

/**
 * Finds, among the referenced table's records, the one whose display key
 * equals the typed or chosen text (after trimming), if any.
 */
export function trouverParCleAffichage<T extends Valeurs>(fiches: readonly T[], texte: string): T | undefined {
  const cherche = String(texte ?? '').trim();
  if (cherche === '') return undefined;
  return fiches.find((f) => cleAffichage(f) === cherche);
}
