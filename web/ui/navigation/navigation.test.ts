import { describe, expect, it } from 'vitest';
import type { CleEcran } from '../contexteShell';
import { memoriserVue, relireVue } from './memoireVue';
import { depiler, empiler, memesPlaces, TAILLE_MAX_PILE, type Place } from './pile';
import { estCleEcran, REGISTRE_ECRANS } from './registre';
import { estTelephone } from './telephone';

describe('screen registry', () => {
  it('describes the eight screens with their bars', () => {
    const lignes = Object.values(REGISTRE_ECRANS).map((d) => [
      d.ecran,
      d.role,
      d.titreDefaut,
      d.afficherBarreContextuelle,
      d.afficherBarreInferieure,
      d.afficherBoutonAccueil,
    ]);
    expect(lignes).toEqual([
      ['accueil', 'racine', 'Tableau de bord', false, true, false],
      ['module', 'module_principal', 'Module métier', false, true, true],
      ['parametres', 'secondaire', 'Paramètres', true, false, true],
      ['equipe', 'secondaire', 'Équipe & Wi-Fi local', true, false, true],
      ['journal', 'secondaire', "Journal d'audit SHA-256", true, false, true],
      ['formation', 'secondaire', 'Formation hors ligne', true, false, true],
      ['aide', 'secondaire', 'Aide interactive', true, false, true],
      ['apropos', 'secondaire', 'À propos', true, false, true],
    ]);
    for (const [cle, d] of Object.entries(REGISTRE_ECRANS)) {
      expect(d.ecran).toBe(cle);
      expect(d.estSecondaire).toBe(d.role === 'secondaire');
      expect(d.barresRequises.includes('contextuelle')).toBe(d.afficherBarreContextuelle);
      expect(d.barresRequises.includes('inferieure')).toBe(d.afficherBarreInferieure);
    }
    expect(REGISTRE_ECRANS.module.protectionSaisie).toBe(true);
    expect(REGISTRE_ECRANS.formation.pointsEntree).toContain('module');
    expect(Object.isFrozen(REGISTRE_ECRANS.accueil.pointsEntree)).toBe(true);
    expect(estCleEcran('journal')).toBe(true);
    expect(estCleEcran('constructor')).toBe(false);
  });
});

describe('back stack', () => {
  const accueil: Place = { ecran: 'accueil' };
  const module = (n: number): Place => ({ ecran: 'module', moduleId: `module${n}` });

  it('compares places with a missing module as the empty text', () => {
    expect(memesPlaces({ ecran: 'aide' }, { ecran: 'aide', moduleId: '' })).toBe(true);
    expect(memesPlaces(module(1), module(2))).toBe(false);
  });

  it('does not push when the target is the current place', () => {
    const pile = [accueil];
    expect(empiler(pile, module(1), module(1))).toEqual(pile);
  });

  it('keeps the last 40 places after 41 navigations, and 41 backs end on the dashboard', () => {
    const ecrans: CleEcran[] = ['aide', 'apropos', 'formation'];
    let pile: Place[] = [];
    let courante: Place = accueil;
    const visitees: Place[] = [];
    for (let i = 0; i < 41; i++) {
      const cible: Place = i % 2 === 0 ? module((i % 5) + 1) : { ecran: ecrans[i % 3] };
      pile = empiler(pile, courante, cible);
      visitees.push(courante);
      courante = cible;
    }
    expect(pile).toHaveLength(TAILLE_MAX_PILE);
    expect(pile).toEqual(visitees.slice(1));
    const parcours: Place[] = [];
    for (let i = 0; i < 41; i++) {
      const { precedent, nouvellePile } = depiler(pile, courante);
      if (!precedent) break;
      parcours.push(precedent);
      pile = nouvellePile;
      courante = precedent;
    }
    expect(parcours).toHaveLength(41);
    expect(parcours.at(-1)).toEqual(accueil);
    expect(depiler(pile, courante)).toEqual({ precedent: null, nouvellePile: [] });
  });

  it('leads from a secondary screen with an empty stack to the dashboard', () => {
    expect(depiler([], { ecran: 'journal' })).toEqual({ precedent: accueil, nouvellePile: [] });
  });

  it('does not share places with the caller', () => {
    const courante = module(1);
    const pile = empiler([], courante, module(2));
    courante.moduleId = 'module9';
    expect(pile[0].moduleId).toBe('module1');
  });
});

describe('view memory', () => {
  it('stores and returns copies', () => {
    const vue = { recherche: 'amox', filtreStatut: 'Stock critique', triColonne: 'peremption', triSens: 'asc' as const, scrollY: 320 };
    memoriserVue('module1', vue);
    vue.recherche = 'changé';
    const relue = relireVue('module1');
    expect(relue?.recherche).toBe('amox');
    relue!.scrollY = 0;
    expect(relireVue('module1')?.scrollY).toBe(320);
    expect(relireVue('module4')).toBeNull();
  });
});

describe('estTelephone', () => {
  const fenetre = (innerWidth: number, innerHeight: number, grossier: boolean) => ({
    innerWidth,
    innerHeight,
    matchMedia: (q: string) => ({ matches: grossier && q === '(pointer: coarse)' }),
  });
  it.each([
    [639, 900, false, true],
    [640, 900, false, false],
    [900, 480, true, true],
    [930, 480, true, false],
    [900, 480, false, false],
    [900, 501, true, false],
    [920, 500, true, true],
  ])('%i × %i, pointer coarse %s → %s', (l, h, grossier, attendu) => {
    expect(estTelephone(fenetre(l, h, grossier))).toBe(attendu);
  });

  it('falls back to the document size, then to 1024 × 800', () => {
    expect(estTelephone({ document: { documentElement: { clientWidth: 500, clientHeight: 700 } } })).toBe(true);
    expect(estTelephone({})).toBe(false);
  });
});
