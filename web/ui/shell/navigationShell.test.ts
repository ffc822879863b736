import { describe, expect, it } from 'vitest';
import { navigationInitiale, reduireNavigation, type ActionNavigation, type EtatNavigation } from './navigationShell';

const jouer = (actions: ActionNavigation[], depart: EtatNavigation = navigationInitiale()) =>
  actions.reduce(reduireNavigation, depart);
const module = (moduleId: string): ActionNavigation => ({ type: 'naviguer', cible: { type: 'module', moduleId } });
const ecran = (e: 'aide' | 'accueil' | 'journal', reinitialiserPile = false): ActionNavigation => ({
  type: 'naviguer',
  cible: { type: 'ecran', ecran: e, reinitialiserPile },
});

describe('shell navigation', () => {
  it('pushes places, resets the stack on the dashboard and leaves it alone when reopening the current module', () => {
    let n = jouer([module('module1'), module('module2'), module('module2'), ecran('aide')]);
    expect(n.pile).toEqual([{ ecran: 'accueil' }, { ecran: 'module', moduleId: 'module1' }, { ecran: 'module', moduleId: 'module2' }]);
    expect(n.ecran).toBe('aide');
    n = jouer([ecran('journal', true)], n);
    expect(n.pile).toEqual([]);
    n = jouer([module('module3'), ecran('accueil')], n);
    expect(n.pile).toEqual([]);
  });

  it('goes back through the stack, restoring the module, then stops on the dashboard', () => {
    let n = jouer([module('module1'), { type: 'vue', vue: 'formulaire' }, module('module4'), ecran('aide')]);
    n = jouer([{ type: 'retourPile' }], n);
    expect([n.ecran, n.moduleId, n.vue]).toEqual(['module', 'module4', 'liste']);
    n = jouer([{ type: 'retourPile' }, { type: 'retourPile' }], n);
    expect(n.ecran).toBe('accueil');
    const numero = n.numero;
    expect(jouer([{ type: 'retourPile' }], n).numero).toBe(numero);
  });

  it('holds a navigation back while a form has unsaved input, until the user decides', () => {
    const n = jouer([module('module1'), { type: 'saisie', enCours: true }, { type: 'basculerMenuModules' }, module('module2')]);
    expect(n.enAttente).toEqual({ type: 'module', moduleId: 'module2' });
    expect([n.ecran, n.moduleId, n.menuModules, n.saisieEnCours]).toEqual(['module', 'module1', false, true]);
    const reste = jouer([{ type: 'annulerSortie' }], n);
    expect([reste.enAttente, reste.moduleId, reste.saisieEnCours]).toEqual([null, 'module1', true]);
    const parti = jouer([{ type: 'confirmerSortie' }], n);
    expect([parti.enAttente, parti.moduleId, parti.saisieEnCours]).toEqual([null, 'module2', false]);
    expect(parti.pile.at(-1)).toEqual({ ecran: 'module', moduleId: 'module1' });
  });

  it('carries a filter with the module it opens, and forgets it on any other move', () => {
    const filtre = { alerte: 'perimes' as const };
    const avecFiltre: ActionNavigation = { type: 'naviguer', cible: { type: 'module', moduleId: 'module1', filtre } };
    let n = jouer([avecFiltre]);
    expect([n.ecran, n.moduleId, n.filtreModule]).toEqual(['module', 'module1', filtre]);
    expect(jouer([{ type: 'retourPile' }], n).filtreModule).toBeNull();
    expect(jouer([module('module1')], n).filtreModule).toBeNull();
    expect(jouer([ecran('aide')], n).filtreModule).toBeNull();
    // Held back by unsaved input, the filter goes with the navigation once confirmed.
    n = jouer([module('module2'), { type: 'saisie', enCours: true }, avecFiltre, { type: 'confirmerSortie' }]);
    expect([n.moduleId, n.filtreModule]).toEqual(['module1', filtre]);
  });

  it('does not protect input outside the module screen', () => {
    const n = jouer([ecran('aide'), { type: 'saisie', enCours: true }, ecran('journal')]);
    expect([n.ecran, n.enAttente]).toEqual(['journal', null]);
  });

  it('keeps the two floating menus exclusive', () => {
    let n = jouer([{ type: 'basculerMenuModules' }]);
    expect([n.menuModules, n.menuPlus]).toEqual([true, false]);
    n = jouer([{ type: 'basculerMenuPlus' }], n);
    expect([n.menuModules, n.menuPlus]).toEqual([false, true]);
    n = jouer([{ type: 'fermerMenus' }], n);
    expect([n.menuModules, n.menuPlus]).toEqual([false, false]);
  });
});
