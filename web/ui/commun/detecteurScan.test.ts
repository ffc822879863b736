import { describe, expect, it } from 'vitest';
import { DetecteurScan } from './detecteurScan';

/** Feeds the keys of `texte` then Enter, `ecart` ms apart; returns the last outcome. */
function taper(d: DetecteurScan, texte: string, ecart: number, debut = 1000) {
  let t = debut;
  for (const c of texte) {
    d.touche(c, t);
    t += ecart;
  }
  return d.touche('Enter', t);
}

describe('DetecteurScan', () => {
  it.each([
    ['scanner at 5 ms per key', 5, true],
    ['scanner at 30 ms per key', 30, true],
    ['fast typist at 60 ms per key', 60, false],
    ['ordinary typing at 150 ms per key', 150, false],
  ])('%s', (_nom, ecart, scan) => {
    const r = taper(new DetecteurScan(), '0103400935955838', ecart);
    expect(r.type === 'scan').toBe(scan);
    if (r.type === 'scan') expect(r.texte).toBe('0103400935955838');
  });

  it('keeps only the burst after typing, and ignores Shift', () => {
    const d = new DetecteurScan();
    d.touche('a', 0);
    d.touche('b', 200);
    let t = 1000;
    for (const c of '(01)03400935955838') {
      if (c === '(' || c === ')') d.touche('Shift', t);
      d.touche(c, t);
      t += 4;
    }
    expect(d.touche('Enter', t)).toEqual({ type: 'scan', texte: '(01)03400935955838', longueur: 18 });
  });

  it('a short burst or a slow Enter is not a scan; GS keys are kept', () => {
    expect(taper(new DetecteurScan(), '1234', 5).type).toBe('touche');
    const d = new DetecteurScan();
    for (const [i, c] of [...'0103400935955838'].entries()) d.touche(c, i * 5);
    expect(d.touche('Enter', 16 * 5 + 500).type).toBe('touche');
    const g = new DetecteurScan();
    for (const [i, c] of [...'10AB', 'GroupSeparator', ...'17270331'].entries()) g.touche(c, i * 5);
    expect(g.touche('Enter', 13 * 5)).toMatchObject({ type: 'scan', texte: '10AB\u001d17270331' });
  });

  it('reports a burst going on so the page can hold the keys back', () => {
    const d = new DetecteurScan();
    d.touche('0', 0);
    expect(d.enRafale(10)).toBe(true);
    expect(d.enRafale(100)).toBe(false);
  });
});
