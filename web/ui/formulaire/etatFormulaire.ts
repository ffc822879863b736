// Values of the record form: opening for a new record (defaults, automatic
// values and the draft) or for an update, a change of one value (with the
// reference copy rules) and the shown values, recomputed on every change.

import {
  calculerChamps,
  cleAffichage,
  copierDepuisReference,
  moduleParTable,
  trouverParCleAffichage,
  validerChamps,
  valeursParDefaut,
  type Fiche,
  type ModuleDefinition,
  type Valeur,
  type Valeurs,
} from '../../engine';
import { fusionnerBrouillon, lireBrouillonFiche } from './brouillon';

export type ValeursFormulaire = Record<string, Valeur>;

/** Values of a new form: defaults and automatic values, overlaid with the draft's non-empty values. */
export function valeursNouvelles(module: ModuleDefinition, formation: boolean, maintenant = new Date()): ValeursFormulaire {
  const cles = new Set(module.champs.map((c) => c.cle));
  const brouillon = Object.fromEntries(Object.entries(lireBrouillonFiche(module.id, formation)).filter(([k]) => cles.has(k)));
  return fusionnerBrouillon(valeursParDefaut(module, maintenant), brouillon);
}

/** Values of an update form: each field's stored value (empty text when missing) and the record's id. */
export function valeursEdition(module: ModuleDefinition, fiche: Fiche): ValeursFormulaire {
  const valeurs: ValeursFormulaire = {};
  for (const champ of module.champs) {
    const v = fiche[champ.cle];
    valeurs[champ.cle] = v === undefined || v === null ? '' : v;
  }
  valeurs.id = fiche.id;
  return valeurs;
}

/** Values after one change, the reference copy rules applied when a referenced record is designated. */
export function changerValeur(
  module: ModuleDefinition,
  valeurs: ValeursFormulaire,
  cle: string,
  valeur: Valeur,
  donneesReference: Readonly<Record<string, readonly Fiche[]>>,
): ValeursFormulaire {
  let suivantes: ValeursFormulaire = { ...valeurs, [cle]: valeur };
  const champ = module.champs.find((c) => c.cle === cle);
  if (champ?.reference && typeof valeur === 'string' && valeur !== '') {
    const referencee = trouverParCleAffichage(donneesReference[champ.reference] ?? [], valeur);
    if (referencee) suivantes = copierDepuisReference(module, suivantes, referencee) as ValeursFormulaire;
  }
  return suivantes;
}

/** The shown values: every computed field holds its fresh result. */
export function valeursAffichees(module: ModuleDefinition, valeurs: ValeursFormulaire): ValeursFormulaire {
  return calculerChamps(module, valeurs) as ValeursFormulaire;
}

/** Fields shown in the form: those whose display condition, when any, holds. */
export function champsVisibles(module: ModuleDefinition, valeurs: Valeurs) {
  return module.champs.filter((c) => !c.afficheSi || c.afficheSi(valeurs));
}

// ---- Quick creation ------------------------------------------------------------

/** Fields shown by the quick creation: neither computed nor text areas, first six. */
export function champsCreationRapide(module: ModuleDefinition) {
  const eligibles = module.champs.filter((c) => c.type !== 'calcule' && c.type !== 'textarea');
  const premiers = eligibles.slice(0, 6);
  // Required fields beyond the first six are asked for too: a record created
  // here must pass the same checks as one created through the full form.
  return [...premiers, ...eligibles.slice(6).filter((c) => c.obligatoire)];
}

/** First error of a quick-creation record (same checks as the full form, in field order), or null. */
export function premiereErreurCreationRapide(module: ModuleDefinition, valeurs: Valeurs): string | null {
  const erreurs = validerChamps(module, valeurs);
  for (const champ of module.champs) {
    const e = erreurs[champ.cle];
    if (!e) continue;
    if (e.startsWith('Le champ « ')) return e;
    return `${champ.libelle} : ${e}`;
  }
  return null;
}

/** The module whose table a reference field designates, if any. */
export function moduleCible(table: string | undefined): ModuleDefinition | undefined {
  return table ? moduleParTable(table) : undefined;
}

export { cleAffichage };
