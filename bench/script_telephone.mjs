// What a phone downloads before its first screen: the page's entry script and every chunk
// it needs, statically, to draw the phone's shell (sign-in screen or home), read from the
// built files (run `npx vite build` first). Prints each file and the totals, raw, as served
// (the build's .gz copy when there is one) and gzip -9 of the raw file for comparison.
//
//   node bench/script_telephone.mjs [dist]

import { existsSync, readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { constants, gzipSync } from 'node:zlib';

const dist = process.argv[2] ?? 'dist';
const assets = join(dist, 'assets');
const fichiers = readdirSync(assets);
const trouver = (prefixe) => fichiers.find((f) => f.startsWith(`${prefixe}-`) && f.endsWith('.js'));

/** The chunks a file imports statically (`from"./x.js"` and bare `import"./x.js"`). */
function dependances(nom) {
  const texte = readFileSync(join(assets, nom), 'utf8');
  return [...texte.matchAll(/(?:from|import)\s*"\.\/([^"]+\.js)"/g)].map((m) => m[1]);
}

function fermeture(depart) {
  const vus = new Set();
  const pile = [depart];
  while (pile.length > 0) {
    const f = pile.pop();
    if (vus.has(f)) continue;
    vus.add(f);
    pile.push(...dependances(f));
  }
  return vus;
}

const entree = trouver('index');
const coquille = trouver('AppareilCollaborateur');
if (!entree) throw new Error(`Aucun script d'entrée dans ${assets}`);
const charges = new Set([...fermeture(entree), ...(coquille ? fermeture(coquille) : [])]);
const feuilles = fichiers.filter((f) => f.endsWith('.css') && (f.startsWith('index-') || f.startsWith('AppareilCollaborateur-')));

let brut = 0;
let servi = 0;
let gzip9 = 0;
const lignes = [];
for (const f of [...charges, ...feuilles].sort()) {
  const octets = readFileSync(join(assets, f));
  const gz = join(assets, `${f}.gz`);
  const envoye = existsSync(gz) ? readFileSync(gz).length : octets.length;
  const compresse = gzipSync(octets, { level: constants.Z_BEST_COMPRESSION }).length;
  brut += octets.length;
  servi += envoye;
  gzip9 += compresse;
  lignes.push({ fichier: f, ko: +(octets.length / 1024).toFixed(1), koServis: +(envoye / 1024).toFixed(1) });
}
console.table(lignes);
console.log(
  JSON.stringify({
    fichiers: lignes.length,
    koBruts: +(brut / 1024).toFixed(1),
    koServis: +(servi / 1024).toFixed(1),
    koGzip9: +(gzip9 / 1024).toFixed(1),
    scriptsHorsPremierEcran: fichiers.filter((f) => f.endsWith('.js') && !charges.has(f)).length,
  }),
);
