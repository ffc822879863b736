import { describe, expect, it } from 'vitest';
import { decouperPages, zoomAjuste, zoomManuel } from './pagination';

describe('aperçu : pages et zoom', () => {
  it.each([
    ['portrait', 17, [16, 1]],
    ['landscape', 17, [10, 7]],
    ['portrait', 16, [16]],
    ['landscape', 0, [0]],
  ] as const)('%s, %i lignes → pages de %j', (o, n, tailles) => {
    const pages = decouperPages(Array.from({ length: n }, (_, i) => i), o);
    expect(pages.map((p) => p.lignes.length)).toEqual(tailles);
    expect(pages.map((p) => p.debut)).toEqual(tailles.map((_, i) => i * (o === 'portrait' ? 16 : 10)));
  });

  it('modes ajustés : jamais au-dessus de 100 %, jamais sous 20 %, écran minuscule compté 240 px', () => {
    expect(zoomAjuste('width', { largeur: 3000, hauteur: 3000 }, 'portrait')).toBe(1);
    expect(zoomAjuste('width', { largeur: 420, hauteur: 800 }, 'portrait')).toBe(0.5038);
    expect(zoomAjuste('width', { largeur: 10, hauteur: 10 }, 'landscape')).toBe(0.2137);
    expect(zoomAjuste('page', { largeur: 1000, hauteur: 600 }, 'portrait')).toBe(0.5165);
    expect(zoomAjuste('page', { largeur: 1000, hauteur: 5000 }, 'portrait')).toBe(zoomAjuste('width', { largeur: 1000, hauteur: 0 }, 'portrait'));
  });

  it('« − » et « + » : pas de 0,12 bornés à [0,2 ; 2]', () => {
    expect(zoomManuel(1, 1)).toBe(1.12);
    expect(zoomManuel(0.5038, -1)).toBe(0.384);
    expect(zoomManuel(0.25, -1)).toBe(0.2);
    expect(zoomManuel(1.95, 1)).toBe(2);
  });
});
