// Form display settings (field height and label gap), kept apart for phones
// and for larger screens, for the device and for each account; the caller
// says which layout is current.

import { ecrireTexte, lireJson } from './stockageLocal';
import { estObjet } from '../engine/objets';

/** Form display settings (field height and label gap, in px). */
export interface AffichageFormulaire {
  hauteurChampPx: number;
  espacementLibellePx: number;
}

export const CLE_FORMULAIRE = 'talmeo-form-affichage';
export const CLE_FORMULAIRE_TELEPHONE = 'talmeo-form-affichage-android';
export const VERSION_SCHEMA = 2;

const DEFAUT_GRAND_ECRAN: AffichageFormulaire = { hauteurChampPx: 44, espacementLibellePx: 8 };
const DEFAUT_TELEPHONE: AffichageFormulaire = { hauteurChampPx: 40, espacementLibellePx: 2 };

function cles(telephone: boolean, compteId?: string): { appareil: string; compte: string | null } {
  const appareil = telephone ? CLE_FORMULAIRE_TELEPHONE : CLE_FORMULAIRE;
  return { appareil, compte: compteId ? `${appareil}-${compteId}` : null };
}

function borner(valeur: unknown, min: number, max: number, defaut: number): number {
  const n = typeof valeur === 'number' ? valeur : typeof valeur === 'string' && valeur.trim() !== '' ? Number(valeur) : NaN;
  if (!Number.isFinite(n)) return defaut;
  return Math.min(max, Math.max(min, Math.round(n)));
}

export function affichageParDefaut(telephone: boolean): AffichageFormulaire {
  return { ...(telephone ? DEFAUT_TELEPHONE : DEFAUT_GRAND_ECRAN) };
}

function ecrire(cle: string, reglages: AffichageFormulaire, personnalise: boolean): void {
  ecrireTexte(
    cle,
    JSON.stringify({ ...reglages, personnaliseParUtilisateur: personnalise, versionSchema: VERSION_SCHEMA }),
  );
}

/** The account's settings, else the device's, else the defaults; phones drop stale larger-screen defaults. */
export function lireAffichageFormulaire(compteId: string | undefined, telephone: boolean): AffichageFormulaire {
  const defaut = affichageParDefaut(telephone);
  try {
    const { appareil, compte } = cles(telephone, compteId);
    const propre = compte ? lireJson(compte) : undefined;
    const brut = propre !== undefined ? propre : lireJson(appareil);
    if (!estObjet(brut)) return defaut;
    const lu: AffichageFormulaire = {
      hauteurChampPx: borner(brut.hauteurChampPx, 40, 56, defaut.hauteurChampPx),
      espacementLibellePx: borner(brut.espacementLibellePx, 2, 16, defaut.espacementLibellePx),
    };
    if (
      telephone &&
      brut.personnaliseParUtilisateur !== true &&
      lu.hauteurChampPx === DEFAUT_GRAND_ECRAN.hauteurChampPx &&
      lu.espacementLibellePx === DEFAUT_GRAND_ECRAN.espacementLibellePx
    ) {
      ecrire(appareil, DEFAUT_TELEPHONE, false);
      if (compte) ecrire(compte, DEFAUT_TELEPHONE, false);
      return { ...DEFAUT_TELEPHONE };
    }
    return lu;
  } catch {
    return defaut;
  }
}

function drapeauStocke(cle: string | null): boolean | undefined {
  if (!cle) return undefined;
  const brut = lireJson(cle);
  return estObjet(brut) && typeof brut.personnaliseParUtilisateur === 'boolean' ? brut.personnaliseParUtilisateur : undefined;
}

/** Clamps, sets the style variables on the document root and stores the settings. */
export function appliquerAffichageFormulaire(
  reglages: AffichageFormulaire & { personnaliseParUtilisateur?: boolean },
  compteId: string | undefined,
  telephone: boolean,
): AffichageFormulaire {
  const bornes: AffichageFormulaire = {
    hauteurChampPx: borner(reglages.hauteurChampPx, 40, 56, 40),
    espacementLibellePx: borner(reglages.espacementLibellePx, 2, 16, 2),
  };
  const style = globalThis.document?.documentElement.style;
  style?.setProperty('--talmeo-field-height', `${bornes.hauteurChampPx}px`);
  style?.setProperty('--talmeo-label-gap', `${bornes.espacementLibellePx}px`);
  const { appareil, compte } = cles(telephone, compteId);
  const personnalise =
    reglages.personnaliseParUtilisateur ?? drapeauStocke(compte) ?? drapeauStocke(appareil) ?? false;
  ecrire(appareil, bornes, personnalise);
  if (compte) ecrire(compte, bornes, personnalise);
  return bornes;
}
