import { describe, expect, it } from 'vitest';
import { ajusterTitre, type ElementTitre } from './ajusterTitre';
import { clavierOuvert } from './clavier';

/** A title whose text width is proportional to the font size and letter spacing. */
function titre(largeurBoite: number, caracteres: number): ElementTitre & { tailles: number[] } {
  const style = { fontSize: '', letterSpacing: '' };
  const tailles: number[] = [];
  return {
    style: new Proxy(style, {
      set(cible, cle, valeur) {
        if (cle === 'fontSize' && valeur) tailles.push(parseFloat(valeur));
        return Reflect.set(cible, cle, valeur);
      },
    }),
    clientWidth: largeurBoite,
    get scrollWidth() {
      const taille = parseFloat(style.fontSize) || 17;
      const espacement = parseFloat(style.letterSpacing) || 0;
      return Math.max(largeurBoite, caracteres * taille * (0.55 + espacement));
    },
    tailles,
  };
}

describe('ajusterTitre', () => {
  it('keeps the maximum size when the text fits', () => {
    const el = titre(300, 14);
    expect(ajusterTitre(el, { max: 16.5 })).toEqual({ taille: 16.5, espacement: 0 });
    expect(el.style.letterSpacing).toBe('');
  });

  it('shrinks to the 11.2 px floor before tightening the letter spacing', () => {
    // 14 characters: fits at 11.2 px with spacing -0.02 em in a 82 px box.
    const el = titre(82, 14);
    const r = ajusterTitre(el, { max: 16.5 });
    expect(r.taille).toBe(11.2);
    expect(r.espacement).toBeLessThan(0);
    expect(r.espacement).toBeGreaterThanOrEqual(-0.04);
    expect(el.tailles.every((t, i) => i === 0 || t < el.tailles[i - 1])).toBe(true);
  });

  it('goes down to the minimum, at most 60 steps, and stops there', () => {
    const el = titre(60, 40);
    const r = ajusterTitre(el, { min: 10, max: 17 });
    expect(r).toEqual({ taille: 10, espacement: -0.04 });
    expect(el.tailles.length).toBeLessThanOrEqual(61);
  });

  it('does nothing for a box under 40 px', () => {
    const el = titre(30, 40);
    expect(ajusterTitre(el)).toEqual({ taille: 17, espacement: 0 });
  });
});

describe('clavierOuvert', () => {
  const champ = (tagName: string, type?: string) => ({ tagName, type }) as unknown as Element;
  it.each([
    [639, 800, 800, champ('INPUT', 'text'), true],
    [639, 800, 800, champ('INPUT', 'checkbox'), false],
    [639, 800, 800, champ('INPUT', 'range'), false],
    [639, 800, 800, champ('INPUT', 'file'), false],
    [639, 800, 800, champ('SELECT'), true],
    [639, 800, 800, champ('TEXTAREA'), true],
    [639, 800, 800, champ('BUTTON'), false],
    [639, 800, 600, null, true],
    [639, 800, 640, null, false],
    [640, 800, 300, champ('INPUT', 'text'), false],
  ])('width %i, height %i, visible %i, %o → %s', (l, h, visible, element, attendu) => {
    expect(
      clavierOuvert({ largeurFenetre: l, hauteurFenetre: h, hauteurVisible: visible, elementFocalise: element }),
    ).toBe(attendu);
  });
});
