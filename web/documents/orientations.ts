// A4 page geometry per orientation and the remembered orientation of each
// document type (stored per browser profile in local storage).

import { estObjet } from '../engine/objets';
import { effacer, ecrireJson, lireJson } from '../preferences/stockageLocal';

export type Orientation = 'portrait' | 'landscape';
export type TypeDocument = 'fiche' | 'liste' | 'vierge' | 'contrat';

export interface PageGeometry {
  orientation: Orientation;
  largeurPagePt: number;
  hauteurPagePt: number;
  largeurUtilePt: number;
  margePt: number;
  margeCssMm: number;
  maxColonnes: number;
  maxChampsVierge: number;
  taillePolicePt: number;
}

export interface OrientationPreferences {
  fiche: Orientation;
  liste: Orientation;
  vierge: Orientation;
  contrat: Orientation;
  derniere: Orientation;
}

export const CLE_ORIENTATIONS = 'talmeo-doc-orientation-v1';

const PORTRAIT: PageGeometry = {
  orientation: 'portrait',
  largeurPagePt: 595.28,
  hauteurPagePt: 841.89,
  largeurUtilePt: 539,
  margePt: 28,
  margeCssMm: 12,
  maxColonnes: 6,
  maxChampsVierge: 5,
  taillePolicePt: 9,
};

const PAYSAGE: PageGeometry = {
  orientation: 'landscape',
  largeurPagePt: 841.89,
  hauteurPagePt: 595.28,
  largeurUtilePt: 786,
  margePt: 28,
  margeCssMm: 10,
  maxColonnes: 9,
  maxChampsVierge: 8,
  taillePolicePt: 8.5,
};

export function geometrieA4(orientation: Orientation | string | undefined): PageGeometry {
  return orientation === 'landscape' ? { ...PAYSAGE } : { ...PORTRAIT };
}

export function orientationRecommandee(type: TypeDocument): Orientation {
  return type === 'liste' || type === 'vierge' ? 'landscape' : 'portrait';
}

export function libelleOrientation(orientation: Orientation | string | undefined): string {
  return orientation === 'landscape' ? 'Paysage (A4 horizontal)' : 'Portrait (A4 vertical)';
}

export function libelleCourtOrientation(orientation: Orientation | string | undefined): string {
  return orientation === 'landscape' ? 'A4 Paysage' : 'A4 Portrait';
}

/** "Portrait" or "Paysage", as shown on the chooser's buttons and messages. */
export function nomOrientation(orientation: Orientation | string | undefined): string {
  return orientation === 'landscape' ? 'Paysage' : 'Portrait';
}

const TYPES: TypeDocument[] = ['fiche', 'liste', 'vierge', 'contrat'];

export function orientationsParDefaut(): OrientationPreferences {
  return {
    fiche: orientationRecommandee('fiche'),
    liste: orientationRecommandee('liste'),
    vierge: orientationRecommandee('vierge'),
    contrat: orientationRecommandee('contrat'),
    derniere: 'portrait',
  };
}

function estOrientation(v: unknown): v is Orientation {
  return v === 'portrait' || v === 'landscape';
}

/** Stored preferences, value by value: anything unreadable falls back to its default. */
export function lireOrientations(): OrientationPreferences {
  const prefs = orientationsParDefaut();
  const lu = lireJson(CLE_ORIENTATIONS);
  if (!estObjet(lu)) return prefs;
  for (const cle of [...TYPES, 'derniere'] as const) {
    const valeur = lu[cle];
    if (estOrientation(valeur)) prefs[cle] = valeur;
  }
  return prefs;
}

export function orientationDe(type: TypeDocument): Orientation {
  return lireOrientations()[type];
}

/** Remembers the orientation of one document type (and as the last one chosen). */
export function enregistrerOrientation(type: TypeDocument, orientation: Orientation): OrientationPreferences {
  const prefs = lireOrientations();
  const valeur: Orientation = orientation === 'landscape' ? 'landscape' : 'portrait';
  prefs[type] = valeur;
  prefs.derniere = valeur;
  // a full or disabled storage only loses the preference
  ecrireJson(CLE_ORIENTATIONS, prefs);
  return prefs;
}

export function retablirOrientations(): OrientationPreferences {
  effacer(CLE_ORIENTATIONS);
  return orientationsParDefaut();
}
