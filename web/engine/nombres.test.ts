import { describe, expect, it } from 'vitest';
import { formaterMontant, formaterNombreSaisie, lireNombreSaisi, num, texteAvancement } from './nombres';

describe('formaterMontant', () => {
  it.each<[unknown, string]>([
    [284500, '284 500 FCFA'],
    [-1234.5, '-1 234 FCFA'],
    [2.5, '3 FCFA'],
    [-2.5, '-2 FCFA'],
    [-0.4, '0 FCFA'],
    [999, '999 FCFA'],
    [1000, '1 000 FCFA'],
    [1234567.49, '1 234 567 FCFA'],
    ['abc', '0 FCFA'],
    [null, '0 FCFA'],
    [undefined, '0 FCFA'],
    [Number.NaN, '0 FCFA'],
    ['2500', '2 500 FCFA'],
    [1e21, '1 000 000 000 000 000 000 000 FCFA'],
  ])('%j gives %j', (valeur, attendu) => {
    expect(formaterMontant(valeur)).toBe(attendu);
  });

  it('appends the given currency after one ordinary space', () => {
    expect(formaterMontant(1500, 'CDF')).toBe('1 500 CDF');
    expect(formaterMontant(1234567)).not.toMatch(/[\u00a0\u202f]/);
  });
});

describe('formaterNombreSaisie', () => {
  it.each<[string | number | null | undefined, 'entier' | 'decimal' | 'montant', boolean, string]>([
    ['', 'montant', false, ''],
    [null, 'entier', false, ''],
    [undefined, 'decimal', true, ''],
    [1250000, 'montant', true, '1250000'],
    ['1 250 0', 'montant', true, '1 250 0'],
    [1250000, 'montant', false, '1 250 000'],
    [-1234.9, 'entier', false, '-1 234'],
    [-0.5, 'entier', false, '0'],
    ['12,7', 'entier', false, '12'],
    [10.5, 'decimal', false, '10,5'],
    [3.14159, 'decimal', false, '3,1416'],
    [-12345.5, 'decimal', false, '-12 345,5'],
    ['7', 'decimal', false, '7'],
    ['abc', 'montant', false, 'abc'],
  ])('%j as %s (focus %s) shows %j', (valeur, type, focus, attendu) => {
    expect(formaterNombreSaisie(valeur, type, focus)).toBe(attendu);
  });
});

describe('lireNombreSaisi', () => {
  it.each<[string, boolean, number | '']>([
    ['1 250 000', false, 1250000],
    ['1\u00a0250\u202f000', false, 1250000],
    ['12,5', false, 125],
    ['12,5', true, 12.5],
    ['12.5', true, 12.5],
    ['-', false, ''],
    ['-', true, ''],
    ['.', true, ''],
    ['-.', true, ''],
    ['', true, ''],
    ['abc', false, ''],
    ['1-2', false, ''],
    ['1.2.3', true, ''],
    ['-45', false, -45],
    ['12 FCFA', false, 12],
  ])('%j (decimales %s) reads %j', (texte, decimales, attendu) => {
    expect(lireNombreSaisi(texte, decimales)).toBe(attendu);
  });
});

describe('num', () => {
  it.each<[unknown, number]>([
    [5, 5],
    ['12', 12],
    ['', 0],
    ['  ', 0],
    ['abc', 0],
    [null, 0],
    [undefined, 0],
    [Number.POSITIVE_INFINITY, 0],
  ])('%j reads as %j', (valeur, attendu) => {
    expect(num(valeur)).toBe(attendu);
  });
});

describe('texteAvancement', () => {
  it.each<[number, number, string]>([
    [0, 12, '0 / 12'],
    [4200, 10000, '4 200 / 10 000'],
    [50000, 1234567, '50 000 / 1 234 567'],
    [2.6, 3, '3 / 3'],
  ])('%s of %s', (faites, total, texte) => expect(texteAvancement(faites, total)).toBe(texte));
});
