// Draft of the first-run assistant, so an interrupted set-up resumes at the
// same step with the same values. The PIN is never part of it.

import { effacer, ecrireJson, lireJson, stockageNavigateur, type Stockage } from '../preferences/stockageLocal';

export const CLE_BROUILLON = 'talmeo-assistant-draft-v1';

export interface BrouillonAssistant {
  etape: number;
  identifiant: string;
  nomOrganisme: string;
  paysCode: string;
  villeSignature: string;
  signataireNom: string;
  signataireFonction: string;
}

export const BROUILLON_INITIAL: Readonly<BrouillonAssistant> = Object.freeze({
  etape: 1,
  identifiant: 'proprietaire',
  nomOrganisme: '',
  paysCode: 'CG',
  villeSignature: 'Brazzaville',
  signataireNom: '',
  signataireFonction: 'Le Directeur',
});

const CLES_TEXTE = [
  'identifiant',
  'nomOrganisme',
  'paysCode',
  'villeSignature',
  'signataireNom',
  'signataireFonction',
] as const;

/** The stored draft over the initial values; each key is taken only with the expected type. */
export function lireBrouillon(stockage: Stockage | null | undefined = stockageNavigateur('localStorage')): BrouillonAssistant {
  const brouillon: BrouillonAssistant = { ...BROUILLON_INITIAL };
  const lu = lireJson(CLE_BROUILLON, stockage);
  if (typeof lu !== 'object' || lu === null) return brouillon;
  const valeurs = lu as Record<string, unknown>;
  if (valeurs.etape === 1 || valeurs.etape === 2) brouillon.etape = valeurs.etape;
  for (const cle of CLES_TEXTE) {
    const v = valeurs[cle];
    if (typeof v === 'string') brouillon[cle] = v;
  }
  return brouillon;
}

/** Keeps the draft; a refused storage simply does not keep it. */
export function ecrireBrouillon(brouillon: BrouillonAssistant, stockage: Stockage | null | undefined = stockageNavigateur('localStorage')): void {
  const { etape, identifiant, nomOrganisme, paysCode, villeSignature, signataireNom, signataireFonction } = brouillon;
  ecrireJson(CLE_BROUILLON, { etape, identifiant, nomOrganisme, paysCode, villeSignature, signataireNom, signataireFonction }, stockage);
}

export function effacerBrouillon(stockage: Stockage | null | undefined = stockageNavigateur('localStorage')): void {
  effacer(CLE_BROUILLON, stockage);
}
