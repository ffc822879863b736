import { describe, expect, it } from 'vitest';
import type { DispositionLecteur } from '../../preferences/lecteur';
import { caractereSurPoste, DetecteurScan, positionDe, traduireTouches, type EvenementTouche, type IssueTouche } from './detecteurScan';

const GS = '\u001d';
const GTIN = '03400935955838';
const CODE = `01${GTIN}10AB123${GS}17270331`;

type FormeGs = 'ctrl' | 'alt' | 'touche';

/**
 * The keydown events of a scanner set to `lecteur` typing `texte` into a PC
 * whose layout is `poste`, `ecart` ms apart: positions and Shift as the
 * scanner sends them, `key` as the PC's layout and Caps Lock turn them.
 */
function rafale(texte: string, o: { lecteur?: DispositionLecteur; poste?: DispositionLecteur; verrMaj?: boolean; gs?: FormeGs; ecart?: number; fin?: string; debut?: number } = {}) {
  const { lecteur = 'qwerty-us', poste = 'azerty-fr', verrMaj = false, gs = 'ctrl', ecart = 4, fin = 'Enter' } = o;
  const evenements: EvenementTouche[] = [];
  let t = o.debut ?? 1000;
  const pousser = (e: Omit<EvenementTouche, 't'>) => {
    evenements.push({ ...e, verrMaj, t });
    t += ecart;
  };
  for (const c of texte) {
    if (c === GS) {
      if (gs === 'ctrl') pousser({ cle: poste === 'azerty-fr' ? '$' : ']', code: 'BracketRight', ctrl: true });
      else if (gs === 'alt') for (const d of '0029') pousser({ cle: 'Unidentified', code: `Numpad${d}`, alt: true });
      else pousser({ cle: 'GroupSeparator', code: '' });
      continue;
    }
    const p = positionDe(c, lecteur);
    if (!p) throw new Error(`no key for ${c}`);
    pousser({ cle: caractereSurPoste(p.code, p.maj, poste, verrMaj), code: p.code, maj: p.maj });
  }
  pousser({ cle: fin, code: fin });
  return evenements;
}

function lire(evenements: EvenementTouche[], disposition: DispositionLecteur = 'qwerty-us', d = new DetecteurScan(disposition)): IssueTouche[] {
  return evenements.map((e) => d.touche(e));
}

const derniere = (issues: IssueTouche[]) => issues[issues.length - 1];

describe('DetecteurScan', () => {
  it.each([
    ['US scanner, French PC, Caps Lock off', { lecteur: 'qwerty-us', poste: 'azerty-fr' }, 'qwerty-us'],
    ['US scanner, French PC, Caps Lock on', { lecteur: 'qwerty-us', poste: 'azerty-fr', verrMaj: true }, 'qwerty-us'],
    ['US scanner, US PC', { lecteur: 'qwerty-us', poste: 'qwerty-us' }, 'qwerty-us'],
    ['French scanner set as such, French PC, Caps Lock on', { lecteur: 'azerty-fr', poste: 'azerty-fr', verrMaj: true }, 'azerty-fr'],
    ['GS as Alt+0029 on the numeric pad', { gs: 'alt' as const }, 'qwerty-us'],
    ['GS as a key of its own', { gs: 'touche' as const }, 'qwerty-us'],
    ['Tab as the end of the scan', { fin: 'Tab' }, 'qwerty-us'],
  ] as [string, Parameters<typeof rafale>[1], DispositionLecteur][])('%s: read from the key positions', (_nom, options, reglage) => {
    const issue = derniere(lire(rafale(CODE, options), reglage));
    expect(issue).toMatchObject({ type: 'scan', texte: CODE });
  });

  it('the PC layout alone would have garbled the code: the keys say what the PC made of them', () => {
    const evenements = rafale('0103400935955838', { poste: 'azerty-fr' });
    expect(evenements.map((e) => e.cle).join('').slice(0, 6)).toBe('à&à"\'à');
    expect(derniere(lire(evenements))).toMatchObject({ type: 'scan', texte: '0103400935955838' });
  });

  it('a scanner set to the other layout reads wrong, and can be read back for the diagnosis', () => {
    const issue = derniere(lire(rafale(CODE, { lecteur: 'azerty-fr' }), 'qwerty-us'));
    expect(issue.type).toBe('scan');
    if (issue.type !== 'scan') return;
    expect(issue.texte).not.toBe(CODE);
    expect(traduireTouches(issue.touches, 'azerty-fr')).toBe(CODE);
  });

  it('events without a key position (synthesised) fall back to the key', () => {
    const evenements = [...'0103400935955838'].map((c, i) => ({ cle: c, code: '', t: i * 3 }));
    expect(derniere(lire([...evenements, { cle: 'Enter', code: 'Enter', t: 60 }]))).toMatchObject({ type: 'scan', texte: '0103400935955838' });
  });

  it.each([
    ['scanner at 5 ms per key', 5, true],
    ['scanner at 30 ms per key', 30, true],
    ['fast typist at 60 ms per key', 60, false],
    ['ordinary typing at 150 ms per key', 150, false],
  ])('%s', (_nom, ecart, scan) => {
    expect(derniere(lire(rafale('0103400935955838', { ecart }))).type === 'scan').toBe(scan);
  });

  it('an Enter right after a scan (CR+LF) is swallowed once; a later one is typing', () => {
    const d = new DetecteurScan();
    const evenements = rafale('3400935955838');
    const t = evenements[evenements.length - 1].t;
    expect(derniere(lire(evenements, 'qwerty-us', d)).type).toBe('scan');
    expect(d.touche({ cle: 'Enter', code: 'Enter', t: t + 10 })).toEqual({ type: 'finScan' });
    expect(d.touche({ cle: 'Enter', code: 'Enter', t: t + 20 })).toEqual({ type: 'touche' });
    const e = new DetecteurScan();
    lire(rafale('3400935955838'), 'qwerty-us', e);
    expect(e.touche({ cle: 'Enter', code: 'Enter', t: t + 500 })).toEqual({ type: 'touche' });
  });

  it('a short burst, a slow Enter or a shortcut inside the burst is not a scan', () => {
    expect(derniere(lire(rafale('1234'))).type).toBe('touche');
    const lent = rafale('0103400935955838');
    lent[lent.length - 1].t += 500;
    expect(derniere(lire(lent)).type).toBe('touche');
    const raccourci = rafale('3400935955838');
    raccourci.splice(7, 0, { cle: 'c', code: 'KeyC', ctrl: true, t: raccourci[7].t });
    expect(derniere(lire(raccourci)).type).toBe('touche');
  });

  it('keeps only the burst after typing, and reports a burst going on', () => {
    const d = new DetecteurScan();
    d.touche({ cle: 'a', code: 'KeyQ', t: 0 });
    d.touche({ cle: 'b', code: 'KeyB', t: 200 });
    expect(derniere(lire(rafale('0103400935955838', { debut: 1000 }), 'qwerty-us', d))).toMatchObject({ type: 'scan', texte: '0103400935955838' });
    d.touche({ cle: '&', code: 'Digit1', t: 5000 });
    expect(d.enRafale(5010)).toBe(true);
    expect(d.enRafale(5100)).toBe(false);
  });
});
