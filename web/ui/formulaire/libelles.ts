// Label model of a form field: the short label (with its rewriting rules and
// the currency suffix of money fields), placeholder, hint, tooltip, the
// estimated width of the label and whether the field may share a phone row.
// Pure functions of the field definition and the displayed currency.

import { estChampTelephone, type FieldDefinition } from '../../engine';

/** Example international number shown in telephone boxes. */
export const EXEMPLE_TELEPHONE = '+242 06 123 45 67';

export interface ModeleLibelle {
  labelComplet: string;
  label: string;
  placeholder: string;
  hint: string;
  tooltip: string;
  largeurEmEstimee: number;
  compatibleDemiColonne: boolean;
}

// ---- Pattern helpers ---------------------------------------------------------

/** Characters that count as word characters for the boundaries of the rules. */
const MOT = 'A-Za-z0-9_';

/**
 * Builds a case-insensitive pattern from a readable one: "é" also matches "e",
 * "à" also "a", "û" also "u", an apostrophe may be straight or curly and a
 * space stands for one or more blanks.
 */
function motif(texte: string): string {
  let sortie = '';
  for (const c of texte) {
    if (c === 'é') sortie += '[éeÉE]';
    else if (c === 'à') sortie += '[àaÀA]';
    else if (c === 'û') sortie += '[ûuÛU]';
    else if (c === "'") sortie += "['’]";
    else if (c === ' ') sortie += '\\s+';
    else if (c === '.') sortie += '\\.';
    else sortie += c;
  }
  return sortie;
}

/** A pattern starting at an ASCII word boundary; when it ends with a word it also takes the blanks after it. */
function regle(texte: string, remplacement: string, motEntier = false): [RegExp, string] {
  const corps = motif(texte);
  const finMot = /[A-Za-zéàû]$/.test(texte);
  const fin = (motEntier ? `(?![${MOT}À-ÿ])` : '') + (finMot ? '\\s*' : '');
  return [new RegExp(`(?<![${MOT}])${corps}${fin}`, 'gi'), remplacement];
}

const CODES_DEVISE = 'FCFA|XAF|XOF|CDF|USD|EUR|F\\s+CFA';

const REGLES_REECRITURE: readonly [RegExp, string][] = [
  [new RegExp(`\\s*\\([^)]*(?:${CODES_DEVISE})[^)]*\\)`, 'gi'), ''],
  [/\s*\([^)]*\)/g, ''],
  regle("Numéro d'", 'N° '),
  regle('Numéro de la', 'N° '),
  regle('Numéro du', 'N° '),
  regle('Numéro de', 'N° '),
  regle('Numéro', 'N° '),
  [new RegExp(`(?<![${MOT}])${motif("Date d'expiration")}(?:\\s+(?:${motif("de l'")}|${motif('de la')}\\s*|du\\s*))?\\s*`, 'gi'), 'Fin '],
  regle('Date de mise en', 'Date '),
  regle('Date prévue de', 'Date '),
  regle('Montant total', 'Total '),
  regle('Montant restant à', 'Reste à '),
  regle('Montant du', ''),
  regle('Montant de la', ''),
  regle('Montant des', ''),
  regle('Quantité totale', 'Qté '),
  regle('Nombre total de', 'Nb '),
  regle('Nombre de', 'Nb '),
  [new RegExp(`(?<![${MOT}])${motif('Référence')}(?:\\s+(?:du\\s*|${motif('de la')}\\s*|${motif("d'")}))?\\s*`, 'gi'), 'Réf. '],
  regle('récapitulative', ''),
  regle('déductibles admises', 'déductibles'),
  regle('réelle du', ''),
  [new RegExp(`(?<![${MOT}])calcul[éeÉE]{1,2}(?![${MOT}À-ÿ])\\s*`, 'gi'), ''],
  regle('actuellement', ''),
  [new RegExp(`(?<![${MOT}])concern[éeÉE](?:e?s?)(?![${MOT}À-ÿ])\\s*`, 'gi'), ''],
  [new RegExp(`(?<![${MOT}])officiel(?:le)?(?![${MOT}À-ÿ])\\s*`, 'gi'), ''],
  [new RegExp(`(?<![${MOT}])constat[éeÉE](?:e?s?)(?![${MOT}À-ÿ])\\s*`, 'gi'), ''],
  [new RegExp(`(?<![${MOT}])enregistr[éeÉE](?:e?s?)(?![${MOT}À-ÿ])\\s*`, 'gi'), ''],
  [/\s{2,}/g, ' '],
];

const MOTS_VIDES = new Set(['de', 'du', 'des', 'la', 'le', 'les', "d'", "l'", 'd’', 'l’', 'et', 'ou', 'en', 'à', 'pour']);

function majusculeInitiale(texte: string): string {
  return texte.length === 0 ? texte : texte[0].toUpperCase() + texte.slice(1);
}

/** Full label: the definition's label, else its key, trimmed. */
export function labelComplet(champ: FieldDefinition): string {
  return String(champ.libelle || champ.cle || '').trim();
}

/** The displayed currency: the profile's trimmed `devise`, "FCFA" when none is given. */
function deviseAffichee(devise: string | undefined | null): string {
  return devise === undefined || devise === null ? 'FCFA' : String(devise).trim();
}

/** Money field for the label's currency suffix. */
export function estChampMonetaireLibelle(champ: FieldDefinition): boolean {
  const type = champ.type ?? 'texte';
  if (type === 'montant') return true;
  if (type !== 'calcule') return false;
  const cle = champ.cle.toLowerCase();
  if (['moyenne', 'pct', 'pourcent'].some((m) => cle.includes(m))) return false;
  const nommeDevise = new RegExp(`(?<![${MOT}])(?:${CODES_DEVISE})(?![${MOT}])`, 'i').test(labelComplet(champ));
  return nommeDevise || ['montant', 'solde', 'total', 'part_', 'reste', 'arriere', 'avance', 'cout', 'prix'].some((m) => cle.includes(m));
}

/** Short label of a field (money fields end with their currency in parentheses). */
export function labelCourt(champ: FieldDefinition, devise?: string | null): string {
  const base = labelComplet(champ)
    .replace(new RegExp(`\\s*\\(\\s*(?:${CODES_DEVISE})\\s*\\)`, 'gi'), '')
    .trim();
  let texte = base;
  for (const [re, remplacement] of REGLES_REECRITURE) texte = texte.replace(re, remplacement);

  if (texte.length > 24) {
    const i = texte.search(/[,;:]/);
    if (i >= 0) texte = texte.slice(0, i).replace(/\s+$/, '');
  }
  texte = majusculeInitiale(texte.trim());

  if (texte.length > 22) {
    const mots = texte.split(/\s+/);
    let pris = '';
    const gardes: string[] = [];
    for (const mot of mots) {
      const suivant = pris === '' ? mot : `${pris} ${mot}`;
      if (pris.length < 6 || suivant.length <= 22) {
        pris = suivant;
        gardes.push(mot);
      } else break;
    }
    if (pris.length >= 5) {
      if (gardes.length > 1 && MOTS_VIDES.has(gardes[gardes.length - 1].toLowerCase())) gardes.pop();
      texte = gardes.join(' ');
    }
  }
  if (texte === '') texte = base;

  const monnaie = deviseAffichee(devise);
  const echappee = monnaie.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
  texte = texte
    .replace(echappee ? new RegExp(`\\s*\\(\\s*${echappee}\\s*\\)`, 'gi') : /$^/, '')
    .replace(new RegExp(`\\s*\\(\\s*(?:${CODES_DEVISE})\\s*\\)`, 'gi'), '')
    .replace(/\s*\([^)]*(?:FCFA|XAF|XOF|CDF)[^)]*\)/gi, '')
    .replace(/\s{2,}/g, ' ')
    .trim();
  if (estChampMonetaireLibelle(champ) && monnaie !== '') texte += ` (${monnaie})`;
  return texte;
}

const LARGEURS: readonly [RegExp, number][] = [
  [/[MW@#%]/, 0.92],
  [/[A-ZÀÂÄÇÉÈÊËÎÏÔÖÙÛÜ]/, 0.68],
  [/[mw]/, 0.78],
  [/[ilI1!.,;:'’|()[\] ]/, 0.32],
  [/[frtj\-/]/, 0.42],
];

/** Estimated width in em of a label text. */
export function largeurTexteEm(texte: string): number {
  let somme = 0;
  for (const c of texte) {
    const trouve = LARGEURS.find(([re]) => re.test(c));
    somme += trouve ? trouve[1] : 0.56;
  }
  return Math.round(somme * 100) / 100;
}

function texteParenthese(complet: string): string | null {
  const m = /\(([^)]*)\)/.exec(complet);
  return m ? m[1].trim() : null;
}

/** Placeholder of the field's box. */
export function placeholderChamp(champ: FieldDefinition, label: string): string {
  const type = champ.type ?? 'texte';
  if (type === 'montant') return 'Ex. 25 000';
  if (type === 'entier') return 'Ex. 1';
  if (type === 'decimal') return 'Ex. 10,5';
  if (estChampTelephone(champ.cle)) return `Ex. ${EXEMPLE_TELEPHONE}`;
  if (type === 'textarea') return 'Précisions ou notes (facultatif)';
  return `Saisir ${label.toLowerCase()}`;
}

/** Help text of the field (hint line and "?" mark). */
export function hintChamp(champ: FieldDefinition, label: string): string {
  const parenthese = texteParenthese(labelComplet(champ));
  if (parenthese && !['fcfa', 'xaf', 'xof', 'cdf', 'auto'].includes(parenthese.toLowerCase()) && parenthese !== '') {
    return majusculeInitiale(parenthese);
  }
  switch (champ.type ?? 'texte') {
    case 'montant':
      return 'Chiffres uniquement (espaces auto)';
    case 'calcule':
      return 'Calcul automatique en temps réel';
    case 'select':
    case 'statut':
      return 'Choisir une option';
    case 'textarea':
      return 'Notes facultatives';
    default:
      return `Renseigner : ${label.toLowerCase()}`;
  }
}

const TYPES_DEMI = new Set(['date', 'montant', 'entier', 'decimal', 'calcule', 'statut']);

/** Full label model of a field for the given currency. */
export function modeleLibelle(champ: FieldDefinition, devise?: string | null): ModeleLibelle {
  const complet = labelComplet(champ);
  const label = labelCourt(champ, devise);
  const hint = hintChamp(champ, label);
  const largeur = largeurTexteEm(champ.obligatoire ? `${label} *` : label);
  const type = champ.type ?? 'texte';
  const typeAccepte =
    TYPES_DEMI.has(type) ||
    (type === 'select' && (champ.options ?? []).every((o) => o.length <= 20)) ||
    (type === 'texte' && champ.court === true);
  return {
    labelComplet: complet,
    label,
    placeholder: placeholderChamp(champ, label),
    hint,
    tooltip: `${complet} — ${hint}`,
    largeurEmEstimee: largeur,
    compatibleDemiColonne: !champ.reference && type !== 'textarea' && largeur <= 8.6 && typeAccepte,
  };
}
