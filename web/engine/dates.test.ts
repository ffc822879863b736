import { describe, expect, it } from 'vitest';
import { cleChronologique, dateDuJour, dateIsoVersFr, masquerDate, segmentDate, validerDate, validerDateEnCours } from './dates';

const FORMAT = 'Format attendu : JJ/MM/AAAA (ex. 20/11/2026).';
const MOIS = 'Le mois doit être compris entre 01 et 12.';
const ANNEE = "L'année doit être comprise entre 1900 et 2100.";

describe('validerDate', () => {
  it.each([
    ['29/02/2024', { valide: true, iso: '2024-02-29' }],
    ['  31/12/2100 ', { valide: true, iso: '2100-12-31' }],
    ['01/01/1900', { valide: true, iso: '1900-01-01' }],
    ['29/02/2000', { valide: true, iso: '2000-02-29' }],
    ['29/02/2025', { valide: false, erreur: "La date 29/02/2025 n'existe pas dans le calendrier." }],
    ['29/02/1900', { valide: false, erreur: "La date 29/02/1900 n'existe pas dans le calendrier." }],
    ['00/05/2026', { valide: false, erreur: "La date 00/05/2026 n'existe pas dans le calendrier." }],
    [' 31/04/2026', { valide: false, erreur: "La date 31/04/2026 n'existe pas dans le calendrier." }],
    ['15/13/2026', { valide: false, erreur: MOIS }],
    ['15/13/1800', { valide: false, erreur: MOIS }],
    ['01/00/2026', { valide: false, erreur: MOIS }],
    ['01/01/1899', { valide: false, erreur: ANNEE }],
    ['01/01/2101', { valide: false, erreur: ANNEE }],
    ['1/1/2026', { valide: false, erreur: FORMAT }],
    ['2026-11-20', { valide: false, erreur: FORMAT }],
    ['', { valide: false, erreur: FORMAT }],
    ['20/11/2026x', { valide: false, erreur: FORMAT }],
  ])('%j', (texte, attendu) => {
    expect(validerDate(texte)).toEqual(attendu);
  });
});

describe('validerDateEnCours', () => {
  it.each([
    ['', true, { valide: false, erreur: 'La date est obligatoire (format JJ/MM/AAAA).' }],
    ['   ', false, { valide: true }],
    ['3', true, { valide: true }],
    ['32', true, { valide: false, erreur: 'Le jour doit être compris entre 01 et 31.' }],
    ['00/', true, { valide: false, erreur: 'Le jour doit être compris entre 01 et 31.' }],
    ['12/1', true, { valide: true }],
    ['12/13', true, { valide: false, erreur: MOIS }],
    ['31/02/202', true, { valide: true }],
    ['31/02/2026', true, { valide: false, erreur: "La date 31/02/2026 n'existe pas dans le calendrier." }],
    ['20/11/2026', true, { valide: true }],
  ])('%j (obligatoire %s)', (texte, obligatoire, attendu) => {
    expect(validerDateEnCours(texte, obligatoire)).toEqual(attendu);
  });
});

describe('masquerDate and dateIsoVersFr', () => {
  it.each([
    ['2026-11-20T10:00:00Z', '20/11/2026'],
    [' 2026-11-20', '20/11/2026'],
    ['1', '1'],
    ['12', '12'],
    ['123', '12/3'],
    ['1211', '12/11'],
    ['12112', '12/11/2'],
    ['12/11/2026', '12/11/2026'],
    ['201120261234', '20/11/2026'],
    ['ab12c', '12'],
    ['', ''],
  ])('masquerDate(%j) = %j', (texte, attendu) => {
    expect(masquerDate(texte)).toBe(attendu);
  });

  it.each([
    ['2026-11-28T09:15:02.417Z', '28/11/2026'],
    ['2026-11-28', '28/11/2026'],
    ['28/11/2026', '28/11/2026'],
    ['bonjour', 'bonjour'],
  ])('dateIsoVersFr(%j) = %j', (texte, attendu) => {
    expect(dateIsoVersFr(texte)).toBe(attendu);
  });
});

describe('dateDuJour, segmentDate and chronological order', () => {
  it('writes the local date on two-digit day and month', () => {
    expect(dateDuJour(new Date(2026, 0, 5, 23, 59))).toBe('05/01/2026');
  });

  it.each([
    [0, 0, 2],
    [2, 0, 2],
    [3, 3, 5],
    [5, 3, 5],
    [6, 6, 10],
    [10, 6, 10],
  ])('caret %i selects %i-%i', (position, debut, fin) => {
    expect(segmentDate(position)).toEqual({ debut, fin });
  });

  it('sorts "JJ/MM/AAAA" chronologically and other texts unchanged', () => {
    const dates = ['01/02/2027', '28/02/2027', '15/05/2026', 'inconnue', '31/12/2026'];
    const triees = [...dates].sort((a, b) => cleChronologique(a).localeCompare(cleChronologique(b)));
    expect(triees).toEqual(['15/05/2026', '31/12/2026', '01/02/2027', '28/02/2027', 'inconnue']);
  });
});
