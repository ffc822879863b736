#!/usr/bin/env node
// Compares two folders of screenshots (the same suites run before and after a
// change): for each PNG present in both, the number of differing pixels, and
// a picture in the output folder: before, after, and the differences (changed
// pixels in red over a faded copy) side by side. Lists the files present on one side only.
//
//   node tools/comparer_captures.mjs <avant> <apres> <sortie>
//
// Exit status 0 when every common picture is identical, 1 otherwise.
import { mkdirSync, readFileSync, readdirSync, statSync, writeFileSync } from 'node:fs';
import { join, relative } from 'node:path';
import { PNG } from 'pngjs';

const [avant, apres, sortie] = process.argv.slice(2);
if (!avant || !apres || !sortie) {
  console.error('usage : node tools/comparer_captures.mjs <avant> <apres> <sortie>');
  process.exit(2);
}

function pngs(racine) {
  const liste = [];
  const parcourir = (dossier) => {
    for (const nom of readdirSync(dossier)) {
      const chemin = join(dossier, nom);
      if (statSync(chemin).isDirectory()) parcourir(chemin);
      else if (nom.endsWith('.png')) liste.push(relative(racine, chemin));
    }
  };
  parcourir(racine);
  return new Set(liste);
}

/** Differing pixels of two pictures, and the picture before | after | differences. */
function comparer(a, b) {
  if (a.width !== b.width || a.height !== b.height) return { differents: -1, image: null };
  const image = new PNG({ width: a.width, height: a.height });
  let differents = 0;
  for (let i = 0; i < a.data.length; i += 4) {
    const pareil = a.data[i] === b.data[i] && a.data[i + 1] === b.data[i + 1] && a.data[i + 2] === b.data[i + 2] && a.data[i + 3] === b.data[i + 3];
    if (pareil) {
      const gris = 255 - Math.round((255 - (a.data[i] + a.data[i + 1] + a.data[i + 2]) / 3) * 0.25);
      image.data.set([gris, gris, gris, 255], i);
    } else {
      differents += 1;
      image.data.set([230, 0, 0, 255], i);
    }
  }
  const cote = new PNG({ width: a.width * 3, height: a.height });
  [a, b, image].forEach((source, n) => PNG.bitblt(source, cote, 0, 0, a.width, a.height, n * a.width, 0));
  return { differents, image: cote };
}

const gauche = pngs(avant);
const droite = pngs(apres);
let ecarts = 0;
for (const nom of [...gauche].sort()) {
  if (!droite.has(nom)) {
    console.log(`seulement avant : ${nom}`);
    continue;
  }
  const a = PNG.sync.read(readFileSync(join(avant, nom)));
  const b = PNG.sync.read(readFileSync(join(apres, nom)));
  const { differents, image } = comparer(a, b);
  if (differents === 0) continue;
  ecarts += 1;
  if (differents < 0) {
    console.log(`${nom} : tailles différentes (${a.width}×${a.height} → ${b.width}×${b.height})`);
    continue;
  }
  const cible = join(sortie, nom);
  mkdirSync(join(cible, '..'), { recursive: true });
  writeFileSync(cible, PNG.sync.write(image));
  console.log(`${nom} : ${differents} pixel(s) différent(s)`);
}
for (const nom of [...droite].sort()) if (!gauche.has(nom)) console.log(`seulement après : ${nom}`);
console.log(`${gauche.size} avant, ${droite.size} après, ${ecarts} différente(s).`);
process.exit(ecarts === 0 ? 0 : 1);
