// @vitest-environment happy-dom
import { beforeEach, describe, expect, it } from 'vitest';
import { appliquerAffichageFormulaire, CLE_FORMULAIRE, CLE_FORMULAIRE_TELEPHONE, lireAffichageFormulaire } from './affichageFormulaire';
import {
  alignementParDefaut,
  CLE_ALIGNEMENT,
  enregistrerReglagesTableau,
  lireReglagesTableau,
  modifierCellule,
  modifierColonne,
  modifierDensite,
  nombreReglages,
  reglagesParDefaut,
  reinitialiserReglagesTableau,
  resoudreAlignement,
} from './tableau';
import { effacer, ecrireJson, ecrireTexte, lireJson, lireTexte, stockageNavigateur, type Stockage } from './stockageLocal';
import { appliquerTheme, CLE_THEME, lireTheme } from './theme';

beforeEach(() => {
  localStorage.clear();
  document.documentElement.removeAttribute('style');
});

describe('table settings', () => {
  it('normalises what it reads', () => {
    localStorage.setItem(
      CLE_ALIGNEMENT,
      JSON.stringify({
        module1: {
          densiteGlobale: 'large',
          colonnes: { prix: { h: 'right', v: 'haut', pad: 'confort' }, nom: { h: 'justify' } },
          cellules: { 'a::prix': { h: 'justify' }, 'b::prix': { v: 'top' } },
        },
        module2: 'texte',
      }),
    );
    expect(lireReglagesTableau('module1')).toEqual({
      densiteGlobale: 'normal',
      colonnes: { prix: { h: 'right', pad: 'confort' } },
      cellules: { 'b::prix': { v: 'top' } },
    });
    expect(lireReglagesTableau('module2')).toEqual(reglagesParDefaut());
    expect(resoudreAlignement(lireReglagesTableau('module1'), 'a', 'prix').h).toBe('right');
  });

  it.each(['{pas du json', '[]', 'null'])('reads %s as every module at its defaults', (brut) => {
    localStorage.setItem(CLE_ALIGNEMENT, brut);
    expect(lireReglagesTableau('module3')).toEqual(reglagesParDefaut());
  });

  it('resolves cell over column over defaults, counts settings and resets', () => {
    let r = modifierColonne(reglagesParDefaut(), 'nom', { h: 'right' });
    r = modifierCellule(r, 'ligne2', 'nom', { h: 'left' });
    r = modifierCellule(r, 'ligne2', 'nom', { v: 'bottom' });
    r = modifierDensite(r, 'compact');
    enregistrerReglagesTableau('module1', r);
    const lu = lireReglagesTableau('module1');
    expect(resoudreAlignement(lu, 'ligne2', 'nom', 'texte')).toEqual({ h: 'left', v: 'bottom', pad: 'compact' });
    expect(resoudreAlignement(lu, 'ligne1', 'nom', 'texte')).toEqual({ h: 'right', v: 'middle', pad: 'compact' });
    expect(nombreReglages(lu)).toBe(3);
    expect(lireReglagesTableau('module2')).toEqual(reglagesParDefaut());
    expect(reinitialiserReglagesTableau('module1')).toEqual(reglagesParDefaut());
    expect(nombreReglages(lireReglagesTableau('module1'))).toBe(0);
  });

  it.each([
    ['prix_vente', 'montant', 'right'],
    ['quantite', 'entier', 'right'],
    ['poids', 'decimal', 'right'],
    ['valeur_stock', 'calcule', 'right'],
    ['nb_boites', 'calcule', 'right'],
    ['libelle_calcule', 'calcule', 'left'],
    ['valeur_stock', 'texte', 'left'],
    ['montant_regle', 'texte', 'right'],
    ['QTE_recue', 'texte', 'right'],
    ['date_peremption', 'date', 'center'],
    ['etat_stock', 'statut', 'center'],
    ['code_cip', 'texte', 'center'],
    ['num_lot', 'texte', 'center'],
    ['Reference', 'texte', 'center'],
    ['id', 'texte', 'center'],
    ['id-patient', 'texte', 'center'],
    ['identite', 'texte', 'left'],
    ['idee', 'texte', 'left'],
    ['date_vente', 'texte', 'center'],
    ['designation', 'texte', 'left'],
    ['nom_medicament', 'texte', 'left'],
  ])('default alignment of %s (%s) is %s', (cle, type, attendu) => {
    expect(alignementParDefaut(cle, type)).toBe(attendu);
  });
});

describe('theme', () => {
  it('is per device and per account', () => {
    expect(lireTheme()).toBe('clair');
    expect(lireTheme('nouveau')).toBe('clair');
    appliquerTheme('clair', 'b');
    appliquerTheme('sombre', 'a');
    expect(document.documentElement.getAttribute('data-theme')).toBe('sombre');
    expect(localStorage.getItem(CLE_THEME)).toBe('sombre');
    expect(lireTheme()).toBe('sombre');
    expect(lireTheme('a')).toBe('sombre');
    expect(lireTheme('b')).toBe('clair');
    expect(lireTheme('nouveau')).toBe('sombre');
    localStorage.setItem(`${CLE_THEME}-b`, 'bleu');
    expect(lireTheme('b')).toBe('sombre');
  });
});

describe('form display settings', () => {
  it('clamps stored values and falls back to defaults', () => {
    localStorage.setItem(CLE_FORMULAIRE, JSON.stringify({ hauteurChampPx: 80, espacementLibellePx: 0 }));
    expect(lireAffichageFormulaire(undefined, false)).toEqual({ hauteurChampPx: 56, espacementLibellePx: 2 });
    localStorage.setItem(CLE_FORMULAIRE, JSON.stringify({ hauteurChampPx: 'x' }));
    expect(lireAffichageFormulaire(undefined, false)).toEqual({ hauteurChampPx: 44, espacementLibellePx: 8 });
    localStorage.setItem(CLE_FORMULAIRE, '{cassé');
    expect(lireAffichageFormulaire(undefined, false)).toEqual({ hauteurChampPx: 44, espacementLibellePx: 8 });
    expect(lireAffichageFormulaire('c', true)).toEqual({ hauteurChampPx: 40, espacementLibellePx: 2 });
  });

  it('replaces uncustomised 44/8 by 40/2 on phones, for the device and the account', () => {
    const ancien = JSON.stringify({ hauteurChampPx: 44, espacementLibellePx: 8, versionSchema: 1 });
    localStorage.setItem(CLE_FORMULAIRE_TELEPHONE, ancien);
    localStorage.setItem(`${CLE_FORMULAIRE_TELEPHONE}-a`, ancien);
    expect(lireAffichageFormulaire('a', true)).toEqual({ hauteurChampPx: 40, espacementLibellePx: 2 });
    for (const cle of [CLE_FORMULAIRE_TELEPHONE, `${CLE_FORMULAIRE_TELEPHONE}-a`]) {
      expect(JSON.parse(localStorage.getItem(cle)!)).toEqual({
        hauteurChampPx: 40,
        espacementLibellePx: 2,
        personnaliseParUtilisateur: false,
        versionSchema: 2,
      });
    }
    const choisi = JSON.stringify({ hauteurChampPx: 44, espacementLibellePx: 8, personnaliseParUtilisateur: true });
    localStorage.setItem(CLE_FORMULAIRE_TELEPHONE, choisi);
    expect(lireAffichageFormulaire(undefined, true)).toEqual({ hauteurChampPx: 44, espacementLibellePx: 8 });
  });

  it('applies the style variables and keeps phone and larger-screen settings apart', () => {
    appliquerAffichageFormulaire({ hauteurChampPx: 52, espacementLibellePx: 20, personnaliseParUtilisateur: true }, 'a', false);
    expect(document.documentElement.style.getPropertyValue('--talmeo-field-height')).toBe('52px');
    expect(document.documentElement.style.getPropertyValue('--talmeo-label-gap')).toBe('16px');
    appliquerAffichageFormulaire({ hauteurChampPx: 42, espacementLibellePx: 4 }, 'a', true);
    expect(lireAffichageFormulaire('a', false)).toEqual({ hauteurChampPx: 52, espacementLibellePx: 16 });
    expect(lireAffichageFormulaire('a', true)).toEqual({ hauteurChampPx: 42, espacementLibellePx: 4 });
    expect(JSON.parse(localStorage.getItem(`${CLE_FORMULAIRE}-a`)!).personnaliseParUtilisateur).toBe(true);
    // Without a flag given, the stored one is kept.
    appliquerAffichageFormulaire({ hauteurChampPx: 48, espacementLibellePx: 6 }, 'a', false);
    expect(JSON.parse(localStorage.getItem(`${CLE_FORMULAIRE}-a`)!)).toMatchObject({ hauteurChampPx: 48, personnaliseParUtilisateur: true, versionSchema: 2 });
  });
});

describe('storage wrapper', () => {
  const refuse: Stockage = {
    getItem: () => {
      throw new Error('refusé');
    },
    setItem: () => {
      throw new DOMException('plein', 'QuotaExceededError');
    },
    removeItem: () => {
      throw new Error('refusé');
    },
  };

  it.each([
    ['absent', null],
    ['refusing', refuse],
  ])('a %s storage reads as empty and reports every write as lost', (_nom, stockage) => {
    expect(lireTexte('k', stockage)).toBeNull();
    expect(lireJson('k', stockage)).toBeUndefined();
    expect(ecrireTexte('k', 'v', stockage)).toBe(false);
    expect(ecrireJson('k', { a: 1 }, stockage)).toBe(false);
    expect(effacer('k', stockage)).toBe(false);
  });

  it("uses the page's local storage by default and the one given otherwise", () => {
    expect(ecrireJson('k', { a: 1 })).toBe(true);
    expect(lireJson('k')).toEqual({ a: 1 });
    expect(lireJson('k', stockageNavigateur('sessionStorage'))).toBeUndefined();
    localStorage.setItem('k', '{pas du json');
    expect(lireTexte('k')).toBe('{pas du json');
    expect(lireJson('k')).toBeUndefined();
    expect(effacer('k')).toBe(true);
    expect(lireTexte('k')).toBeNull();
  });
});
