// What the workspace list shows: search normalisation, status filter, sort
// comparators, the three phone columns with their short labels, and the
// totals row. Pure functions; the per-record search text is cached.

import {
  cleChronologique,
  estMonetaire,
  num,
  type FieldDefinition,
  type ModuleDefinition,
  type SensTri,
  type TypeChamp,
  type Valeurs,
} from '../../engine';
import { labelCourt } from '../formulaire/libelles';

const NON_ASCII = /[\u0080-\uffff]/;

/** Decomposed, without combining accents, lower-cased and trimmed. */
export function normaliserRecherche(texte: string): string {
  // Plain ASCII text has nothing to decompose: skip the costly part.
  const sansAccents = NON_ASCII.test(texte) ? texte.normalize('NFD').replace(/[\u0300-\u036f]/g, '') : texte;
  return sansAccents.toLowerCase().trim();
}

const textesRecherche = new WeakMap<object, string>();

/** Normalised text of all the record's values (technical fields included), computed once per record object. */
export function texteRecherche(fiche: Valeurs): string {
  let texte = textesRecherche.get(fiche);
  if (texte === undefined) {
    const morceaux: string[] = [];
    for (const v of Object.values(fiche)) morceaux.push(v === undefined || v === null ? '' : String(v));
    texte = normaliserRecherche(morceaux.join(' '));
    textesRecherche.set(fiche, texte);
  }
  return texte;
}

/**
 * Computes the search texts of records ahead of the first keystroke, a slice
 * at a time so that the page stays responsive; stops when `annule` says so.
 */
export function preparerRecherche(fiches: readonly Valeurs[], annule: () => boolean, tranche = 1500): void {
  let debut = 0;
  const suite = () => {
    if (annule()) return;
    const fin = Math.min(fiches.length, debut + tranche);
    for (let i = debut; i < fin; i += 1) texteRecherche(fiches[i]);
    debut = fin;
    if (debut < fiches.length) setTimeout(suite, 0);
  };
  setTimeout(suite, 0);
}

/** The module's status field: its first field of type "statut". */
export function champStatut(module: ModuleDefinition): FieldDefinition | undefined {
  return module.champs.find((c) => c.type === 'statut');
}

/** Records kept by the status filter ("TOUS" keeps all) and the search text. */
export function filtrerFiches<T extends Valeurs>(
  module: ModuleDefinition,
  fiches: readonly T[],
  recherche: string,
  filtreStatut: string,
): T[] {
  const statut = champStatut(module);
  const cherche = normaliserRecherche(recherche);
  const parStatut = statut !== undefined && filtreStatut !== 'TOUS';
  if (!parStatut && cherche === '') return fiches as T[];
  return fiches.filter((f) => {
    if (parStatut && String(f[statut.cle] ?? '') !== filtreStatut) return false;
    return cherche === '' || texteRecherche(f).includes(cherche);
  });
}

export type GenreTri = 'nombre' | 'date' | 'texte';

/** How a column sorts: numbers, dates or French text. */
export function genreTri(module: ModuleDefinition, colonne: string): GenreTri {
  const champ = module.champs.find((c) => c.cle === colonne);
  const type: TypeChamp = champ?.type ?? 'texte';
  if (estMonetaire(colonne, type) || type === 'entier' || type === 'decimal') return 'nombre';
  if (type === 'date') return 'date';
  return 'texte';
}

const collateur = new Intl.Collator('fr');

function comparerTextes(a: string, b: string): number {
  return a < b ? -1 : a > b ? 1 : 0;
}

/**
 * Records sorted on a column (stable; "desc" reverses). Without a column the
 * given order stays. Keys are computed once per record, not per comparison.
 */
export function trierFiches<T extends Valeurs>(
  module: ModuleDefinition,
  fiches: readonly T[],
  colonne: string,
  sens: SensTri,
): T[] {
  if (!colonne) return fiches as T[];
  const genre = genreTri(module, colonne);
  const signe = sens === 'desc' ? -1 : 1;
  const indices = fiches.map((_, i) => i);
  if (genre === 'nombre') {
    const cles = fiches.map((f) => num(f[colonne]));
    indices.sort((a, b) => signe * (cles[a] - cles[b]) || a - b);
  } else if (genre === 'date') {
    const cles = fiches.map((f) => cleChronologique(f[colonne] ?? ''));
    indices.sort((a, b) => signe * comparerTextes(cles[a], cles[b]) || a - b);
  } else {
    const cles = fiches.map((f) => {
      const v = f[colonne];
      return v === undefined || v === null ? '' : String(v);
    });
    indices.sort((a, b) => signe * collateur.compare(cles[a], cles[b]) || a - b);
  }
  return indices.map((i) => fiches[i]);
}

/** Next sort after a click on a header: same column flips, a new one starts ascending. */
export function triApresClic(colonne: string, courant: { colonne: string; sens: SensTri }): { colonne: string; sens: SensTri } {
  if (colonne === courant.colonne) return { colonne, sens: courant.sens === 'asc' ? 'desc' : 'asc' };
  return { colonne, sens: 'asc' };
}

// ---- Phone columns -----------------------------------------------------------

export type Alignement = 'left' | 'center' | 'right';

export interface ColonneTelephone {
  cle: string;
  label: string;
  type: TypeChamp;
  alignement: Alignement;
  monetaire: boolean;
}

/** Money column for the phone table and its totals. */
export function estColonneMonetaireTelephone(cle: string, type: TypeChamp | undefined): boolean {
  if (type === 'montant') return true;
  if (type !== 'calcule') return false;
  const c = cle.toLowerCase();
  if (c.includes('moyenne') || c.includes('pct')) return false;
  return ['montant', 'solde', 'total', 'verse', 'attendu', 'arriere', 'avance', 'cout', 'prix', 'part_'].some((m) => c.includes(m));
}

/** "é" also matches "e", "û" "u" and "à" "a". */
function souple(texte: string): RegExp {
  const corps = [...texte]
    .map((c) => (c === 'é' ? '[ée]' : c === 'û' ? '[ûu]' : c === 'à' ? '[àa]' : c))
    .join('');
  return new RegExp(corps, 'i');
}

const REGLES_COLONNE: readonly [RegExp, string][] = [
  [new RegExp(`^${souple('immatriculation').source}(?![A-Za-z0-9_])`, 'i'), 'Véhicule'],
  [new RegExp(`^${souple('numéro').source}|n°`, 'i'), 'Réf.'],
  [new RegExp(`^${souple('catégorie').source}`, 'i'), 'Cat.'],
  [/^conducteur/i, 'Conducteur'],
  [/^statut/i, 'Statut'],
  [/^date/i, 'Date'],
  [new RegExp(`^${souple('montant réellement versé').source}`, 'i'), 'Versé'],
  [/^montant attendu/i, 'Attendu'],
  [new RegExp(`^${souple('reste à verser').source}|${souple('arriér').source}`, 'i'), 'Arriéré'],
  [/^solde/i, 'Solde'],
  [new RegExp(`^${souple('coût total').source}`, 'i'), 'Coût'],
  [/^montant/i, 'Montant'],
  [/^prix/i, 'Prix'],
];

/** Short label of a list column on phones. */
export function libelleCourtColonne(libelle: string): string {
  const texte = libelle.replace(/\([^)]*\)/g, '').replace(/\s{2,}/g, ' ').trim();
  for (const [re, court] of REGLES_COLONNE) if (re.test(texte)) return court;
  if (texte.length <= 13) return texte;
  const premier = texte.split(/\s+/)[0];
  return premier.length >= 4 && premier.length <= 13 ? premier : texte.slice(0, 12);
}

function alignementColonne(type: TypeChamp, monetaire: boolean): Alignement {
  if (monetaire || type === 'entier' || type === 'decimal') return 'right';
  if (type === 'statut' || type === 'date') return 'center';
  return 'left';
}

/** The (at most three) columns of the phone table. */
export function colonnesTelephone(module: ModuleDefinition): ColonneTelephone[] {
  const candidats = module.colonnes.length > 0 ? [...module.colonnes] : module.champs.slice(0, 3).map((c) => c.cle);
  if (candidats.length === 0) return [];
  const champ = (cle: string) => module.champs.find((c) => c.cle === cle);
  const statut = candidats.find((c) => champ(c)?.type === 'statut');
  const montant = candidats.slice(1).find((c) => estColonneMonetaireTelephone(c, champ(c)?.type));
  const limite = statut ? 2 : 3;
  const pris: string[] = [candidats[0]];
  for (const c of candidats.slice(1)) {
    if (pris.length >= limite) break;
    if (c === statut || c === montant || pris.includes(c)) continue;
    pris.push(c);
  }
  if (montant && !pris.includes(montant)) {
    if (pris.length < limite) pris.push(montant);
    else if (pris.length >= 2) pris[pris.length - 1] = montant;
  }
  if (statut && !pris.includes(statut)) pris.push(statut);
  return pris.map((cle) => {
    const f = champ(cle);
    const type: TypeChamp = f?.type ?? 'texte';
    const monetaire = estColonneMonetaireTelephone(cle, type);
    return {
      cle,
      label: libelleCourtColonne(f?.libelle ?? cle),
      type,
      alignement: alignementColonne(type, monetaire),
      monetaire,
    };
  });
}

/** Sum of a money column: non-finite values ignored, rounded to the cent. */
export function sommeColonne(fiches: readonly Valeurs[], cle: string): number {
  let somme = 0;
  for (const f of fiches) {
    const v = f[cle];
    const n = typeof v === 'number' ? v : typeof v === 'string' && v.trim() !== '' ? Number(v) : NaN;
    if (Number.isFinite(n)) somme += n;
  }
  return Math.round(somme * 100) / 100;
}

/** Count followed by "élément" (0 or 1) or "éléments". */
export function texteCompte(n: number): string {
  return `${n} ${n >= 2 ? 'éléments' : 'élément'}`;
}

/** The count's place while only the newest records are listed: how much of the table is read. */
export function texteChargementListe(p: { lues: number; total: number } | null): string {
  const pourcent = p && p.total > 0 ? Math.min(99, Math.floor((100 * p.lues) / p.total)) : 0;
  return `Chargement… ${pourcent} %`;
}

/** Short label of a field for the record view (the form's label model). */
export function labelFiche(champ: FieldDefinition, devise: string): string {
  return labelCourt(champ, devise);
}
