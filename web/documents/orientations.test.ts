import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { CLE_ORIENTATIONS, enregistrerOrientation, geometrieA4, libelleOrientation, lireOrientations, orientationDe, orientationRecommandee, retablirOrientations } from './orientations';

const g = globalThis as Record<string, unknown>;

function stockageMemoire(): Storage {
  const m = new Map<string, string>();
  return {
    getItem: (k) => m.get(k) ?? null,
    setItem: (k, v) => void m.set(k, String(v)),
    removeItem: (k) => void m.delete(k),
    clear: () => m.clear(),
    key: (i) => [...m.keys()][i] ?? null,
    get length() { return m.size; },
  };
}

describe('orientations', () => {
  beforeEach(() => { g.localStorage = stockageMemoire(); });
  afterEach(() => { delete g.localStorage; });

  it('géométrie et recommandations', () => {
    expect(geometrieA4('landscape')).toMatchObject({ largeurUtilePt: 786, maxColonnes: 9, maxChampsVierge: 8, margeCssMm: 10, taillePolicePt: 8.5 });
    expect(geometrieA4('autre')).toMatchObject({ orientation: 'portrait', largeurUtilePt: 539, maxColonnes: 6, maxChampsVierge: 5, margeCssMm: 12, taillePolicePt: 9 });
    expect((['fiche', 'liste', 'vierge', 'contrat'] as const).map(orientationRecommandee)).toEqual(['portrait', 'landscape', 'landscape', 'portrait']);
    expect([libelleOrientation('landscape'), libelleOrientation('portrait')]).toEqual(['Paysage (A4 horizontal)', 'Portrait (A4 vertical)']);
  });

  it('lecture valeur par valeur : une valeur invalide reprend son défaut seulement', () => {
    localStorage.setItem(CLE_ORIENTATIONS, JSON.stringify({ fiche: 'landscape', liste: 'paysage', vierge: 'portrait', derniere: 42 }));
    expect(lireOrientations()).toEqual({ fiche: 'landscape', liste: 'landscape', vierge: 'portrait', contrat: 'portrait', derniere: 'portrait' });
    localStorage.setItem(CLE_ORIENTATIONS, '{pas du json');
    expect(lireOrientations()).toEqual(retablirOrientations());
  });

  it('enregistrement : le type et « derniere », puis rétablissement des recommandations', () => {
    expect(enregistrerOrientation('vierge', 'portrait')).toMatchObject({ vierge: 'portrait', derniere: 'portrait' });
    expect(enregistrerOrientation('fiche', 'landscape')).toMatchObject({ fiche: 'landscape', vierge: 'portrait', derniere: 'landscape' });
    expect(orientationDe('fiche')).toBe('landscape');
    expect(retablirOrientations()).toEqual({ fiche: 'portrait', liste: 'landscape', vierge: 'landscape', contrat: 'portrait', derniere: 'portrait' });
    expect(localStorage.getItem(CLE_ORIENTATIONS)).toBeNull();
  });

  it('stockage indisponible : valeurs par défaut, écriture ignorée', () => {
    g.localStorage = { getItem: () => { throw new Error('refus'); }, setItem: () => { throw new Error('plein'); }, removeItem: () => undefined };
    expect(lireOrientations().liste).toBe('landscape');
    expect(enregistrerOrientation('liste', 'portrait').liste).toBe('portrait');
  });
});
