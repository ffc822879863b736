// Renders the application icon (web/favicon.svg) into the PNG sizes and the ICO file used for
// the executable and the window. Run by hand when the icon changes:
//   npm install --no-save @resvg/resvg-js && node tools/generer_icones.mjs
import { Resvg } from '@resvg/resvg-js';
import { readFileSync, writeFileSync, mkdirSync } from 'node:fs';
import { resolve } from 'node:path';

const racine = resolve(import.meta.dirname, '..', 'web');
const svg = readFileSync(resolve(racine, 'favicon.svg'));
const sortie = resolve(racine, 'medias', 'logos');
mkdirSync(sortie, { recursive: true });

const images = [16, 32, 48, 128, 256].map((taille) => {
  const png = new Resvg(svg, { fitTo: { mode: 'width', value: taille } }).render().asPng();
  if ([32, 128, 256].includes(taille)) writeFileSync(resolve(sortie, `talmeo-${taille}.png`), png);
  return { taille, png };
});

// ICO container holding PNG images (supported since Windows Vista).
const entete = Buffer.alloc(6 + 16 * images.length);
entete.writeUInt16LE(0, 0);
entete.writeUInt16LE(1, 2);
entete.writeUInt16LE(images.length, 4);
let decalage = entete.length;
images.forEach(({ taille, png }, i) => {
  const o = 6 + 16 * i;
  entete.writeUInt8(taille >= 256 ? 0 : taille, o);
  entete.writeUInt8(taille >= 256 ? 0 : taille, o + 1);
  entete.writeUInt16LE(1, o + 4);
  entete.writeUInt16LE(32, o + 6);
  entete.writeUInt32LE(png.length, o + 8);
  entete.writeUInt32LE(decalage, o + 12);
  decalage += png.length;
});
writeFileSync(resolve(sortie, 'talmeo.ico'), Buffer.concat([entete, ...images.map((i) => i.png)]));
console.log('Icônes écrites dans', sortie);
