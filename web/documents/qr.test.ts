import { Resvg } from '@resvg/resvg-js';
import jsQR from 'jsqr';
import { describe, expect, it } from 'vitest';
import { genererQrSvg, matriceQr } from './qr';

const PREFIXE = 'data:image/svg+xml;charset=utf-8,';

function svgDe(url: string): string {
  expect(url.startsWith(PREFIXE)).toBe(true);
  return decodeURIComponent(url.slice(PREFIXE.length));
}

/** Renders the SVG at 8 pixels per module and reads it back with a standard decoder. */
function decoder(url: string): { octets: Uint8Array; version: number } {
  const svg = svgDe(url);
  const cote = Number(/viewBox="0 0 (\d+) /.exec(svg)?.[1]);
  const rendu = new Resvg(svg, { fitTo: { mode: 'width', value: cote * 8 } }).render();
  const lu = jsQR(new Uint8ClampedArray(rendu.pixels), rendu.width, rendu.height);
  if (!lu) throw new Error('QR illisible');
  return { octets: Uint8Array.from(lu.binaryData), version: lu.version };
}

const octetsDe = (t: string) => new TextEncoder().encode(t);
const texteDeLongueur = (n: number) => Array.from({ length: n }, (_, i) => String.fromCharCode(33 + ((i * 7) % 90))).join('');

describe('genererQrSvg', () => {
  it.each([
    [0, 1],
    [17, 1],
    [18, 2],
    [53, 3],
    [100, 5],
    [150, 7],
    [154, 7],
    [155, 8],
    [192, 8],
  ])('a text of %i bytes gives version %i and decodes to the same bytes', (n, version) => {
    const texte = texteDeLongueur(n);
    expect(matriceQr(texte).version).toBe(version);
    const lu = decoder(genererQrSvg(texte));
    expect(lu.version).toBe(version);
    expect(Array.from(lu.octets)).toEqual(Array.from(octetsDe(texte)));
  });

  it('cuts a text longer than 192 bytes to its first 192 bytes in version 8', () => {
    const texte = texteDeLongueur(250);
    const lu = decoder(genererQrSvg(texte));
    expect(lu.version).toBe(8);
    expect(Array.from(lu.octets)).toEqual(Array.from(octetsDe(texte).subarray(0, 192)));
  });

  it('counts accented text in UTF-8 bytes when choosing the version', () => {
    const texte = 'éééééééééé'; // 10 characters, 20 bytes
    expect(matriceQr(texte).version).toBe(2);
    expect(matriceQr('eeeeeeeeee').version).toBe(1);
    const lu = decoder(genererQrSvg(texte));
    expect(new TextDecoder().decode(lu.octets)).toBe(texte);
  });

  it('decodes a real invitation link', () => {
    const lien = 'http://192.168.1.23:47820/rejoindre-equipe?invite=004271';
    expect(new TextDecoder().decode(decoder(genererQrSvg(lien, 200)).octets)).toBe(lien);
  });

  it.each([
    [7, 150, 31892],
    [8, 180, 34236],
  ])('version %i carries its version information blocks', (version, n, bits) => {
    const m = matriceQr(texteDeLongueur(n));
    expect(m.version).toBe(version);
    for (let i = 0; i < 18; i++) {
      const attendu = ((bits >>> i) & 1) === 1;
      const a = Math.floor(i / 3);
      const b = m.taille - 11 + (i % 3);
      expect(m.sombre(a, b)).toBe(attendu);
      expect(m.sombre(b, a)).toBe(attendu);
    }
  });

  it('changes only the width and height with the size, never the grid', () => {
    const a = svgDe(genererQrSvg('bonjour', 200));
    const b = svgDe(genererQrSvg('bonjour'));
    expect(a).toContain('width="200" height="200"');
    expect(b).toContain('width="220" height="220"');
    expect(a.replace(/width="\d+" height="\d+"/, '')).toBe(b.replace(/width="\d+" height="\d+"/, ''));
    expect(b).toContain('viewBox="0 0 29 29"');
    expect(b).toContain('fill="#FFFFFF"');
    expect(b).toContain('fill="#111318"');
  });

  it('turns any value into text first', () => {
    expect(decoder(genererQrSvg(123456)).octets).toEqual(octetsDe('123456'));
  });
});
