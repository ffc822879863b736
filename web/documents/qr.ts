// QR code encoder for the invitation card: byte mode, error-correction level L,
// versions 1 to 8, always mask pattern 0, drawn as an SVG data URL that an
// image element shows directly. Small and synchronous: two grids of at most
// 49 × 49 modules.

interface VersionQr {
  taille: number;
  donnees: number;
  correctionParBloc: number;
  blocs: number;
  alignements: readonly number[];
}

const VERSIONS: readonly VersionQr[] = [
  { taille: 21, donnees: 19, correctionParBloc: 7, blocs: 1, alignements: [] },
  { taille: 25, donnees: 34, correctionParBloc: 10, blocs: 1, alignements: [6, 18] },
  { taille: 29, donnees: 55, correctionParBloc: 15, blocs: 1, alignements: [6, 22] },
  { taille: 33, donnees: 80, correctionParBloc: 20, blocs: 1, alignements: [6, 26] },
  { taille: 37, donnees: 108, correctionParBloc: 26, blocs: 1, alignements: [6, 30] },
  { taille: 41, donnees: 136, correctionParBloc: 18, blocs: 2, alignements: [6, 34] },
  { taille: 45, donnees: 156, correctionParBloc: 20, blocs: 2, alignements: [6, 22, 38] },
  { taille: 49, donnees: 194, correctionParBloc: 24, blocs: 2, alignements: [6, 24, 42] },
];

/** Format information for level L with mask 0, already BCH-coded and masked. */
const FORMAT_L_MASQUE0 = 30660;
/** Version information blocks of versions 7 and 8. */
const INFO_VERSION: Readonly<Record<number, number>> = { 7: 31892, 8: 34236 };
/** Most bytes a version 8 level L symbol carries in byte mode. */
export const OCTETS_MAX_QR = 192;

const EXP = new Uint8Array(512);
const LOG = new Uint8Array(256);
(() => {
  let x = 1;
  for (let i = 0; i < 255; i++) {
    EXP[i] = x;
    LOG[x] = i;
    x <<= 1;
    if (x >= 256) x ^= 285;
  }
  for (let i = 255; i < 512; i++) EXP[i] = EXP[i - 255];
})();

function multiplier(a: number, b: number): number {
  if (a === 0 || b === 0) return 0;
  return EXP[LOG[a] + LOG[b]];
}

/** Coefficients (highest degree first, leading 1 omitted) of (x − α⁰)…(x − α^(n−1)). */
function generateur(n: number): Uint8Array {
  const coef = new Uint8Array(n);
  coef[n - 1] = 1;
  let racine = 1;
  for (let i = 0; i < n; i++) {
    for (let j = 0; j < n; j++) {
      coef[j] = multiplier(coef[j], racine);
      if (j + 1 < n) coef[j] ^= coef[j + 1];
    }
    racine = multiplier(racine, 2);
  }
  return coef;
}

function correction(bloc: Uint8Array, diviseur: Uint8Array): Uint8Array {
  const reste = new Uint8Array(diviseur.length);
  for (const octet of bloc) {
    const facteur = octet ^ reste[0];
    reste.copyWithin(0, 1);
    reste[reste.length - 1] = 0;
    for (let i = 0; i < reste.length; i++) reste[i] ^= multiplier(diviseur[i], facteur);
  }
  return reste;
}

function motsDeDonnees(octets: Uint8Array, capacite: number): Uint8Array {
  const bits: number[] = [];
  const ajouter = (valeur: number, longueur: number) => {
    for (let i = longueur - 1; i >= 0; i--) bits.push((valeur >>> i) & 1);
  };
  ajouter(0b0100, 4);
  ajouter(octets.length, 8);
  for (const o of octets) ajouter(o, 8);
  const maxBits = capacite * 8;
  for (let i = 0; i < 4 && bits.length < maxBits; i++) bits.push(0);
  while (bits.length % 8 !== 0) bits.push(0);
  const mots = new Uint8Array(capacite);
  let n = 0;
  for (; n < bits.length / 8; n++) {
    let v = 0;
    for (let b = 0; b < 8; b++) v = (v << 1) | bits[n * 8 + b];
    mots[n] = v;
  }
  for (let pad = 0; n < capacite; n++, pad++) mots[n] = pad % 2 === 0 ? 236 : 17;
  return mots;
}

function sequenceFinale(donnees: Uint8Array, version: VersionQr): Uint8Array {
  const longueurBloc = donnees.length / version.blocs;
  const diviseur = generateur(version.correctionParBloc);
  const blocs: Uint8Array[] = [];
  const corrections: Uint8Array[] = [];
  for (let b = 0; b < version.blocs; b++) {
    const bloc = donnees.subarray(b * longueurBloc, (b + 1) * longueurBloc);
    blocs.push(bloc);
    corrections.push(correction(bloc, diviseur));
  }
  const sortie: number[] = [];
  for (let i = 0; i < longueurBloc; i++) for (const bloc of blocs) sortie.push(bloc[i]);
  for (let i = 0; i < version.correctionParBloc; i++) for (const c of corrections) sortie.push(c[i]);
  return Uint8Array.from(sortie);
}

class Grille {
  readonly sombre: Uint8Array;
  readonly fonction: Uint8Array;
  constructor(readonly taille: number) {
    this.sombre = new Uint8Array(taille * taille);
    this.fonction = new Uint8Array(taille * taille);
  }
  poserFonction(ligne: number, colonne: number, fonce: boolean): void {
    const i = ligne * this.taille + colonne;
    this.sombre[i] = fonce ? 1 : 0;
    this.fonction[i] = 1;
  }
  estFonction(ligne: number, colonne: number): boolean {
    return this.fonction[ligne * this.taille + colonne] === 1;
  }
  estSombre(ligne: number, colonne: number): boolean {
    return this.sombre[ligne * this.taille + colonne] === 1;
  }
}

function dessinerMotifs(g: Grille, version: number, infos: VersionQr): void {
  const t = g.taille;
  // Timing patterns first: finders and separators overwrite their ends.
  for (let i = 0; i < t; i++) {
    g.poserFonction(6, i, i % 2 === 0);
    g.poserFonction(i, 6, i % 2 === 0);
  }
  // Finder patterns with their light separators (a 9 × 9 area clipped to the grid).
  for (const [cl, cc] of [[3, 3], [3, t - 4], [t - 4, 3]]) {
    for (let dl = -4; dl <= 4; dl++) {
      for (let dc = -4; dc <= 4; dc++) {
        const l = cl + dl;
        const c = cc + dc;
        if (l < 0 || l >= t || c < 0 || c >= t) continue;
        const d = Math.max(Math.abs(dl), Math.abs(dc));
        g.poserFonction(l, c, d !== 2 && d !== 4);
      }
    }
  }
  const centres = infos.alignements;
  for (const l of centres) {
    for (const c of centres) {
      if ((l === 6 && c === 6) || (l === 6 && c === t - 7) || (l === t - 7 && c === 6)) continue;
      for (let dl = -2; dl <= 2; dl++) {
        for (let dc = -2; dc <= 2; dc++) g.poserFonction(l + dl, c + dc, Math.max(Math.abs(dl), Math.abs(dc)) !== 1);
      }
    }
  }
  // Format areas, reserved now and filled at the end.
  for (let i = 0; i < 9; i++) {
    if (i !== 6) {
      g.poserFonction(8, i, false);
      g.poserFonction(i, 8, false);
    }
  }
  for (let i = 0; i < 8; i++) {
    g.poserFonction(8, t - 1 - i, false);
    g.poserFonction(t - 1 - i, 8, false);
  }
  g.poserFonction(t - 8, 8, true);
  const bitsVersion = INFO_VERSION[version];
  if (bitsVersion !== undefined) {
    for (let i = 0; i < 18; i++) {
      const fonce = ((bitsVersion >>> i) & 1) === 1;
      const a = Math.floor(i / 3);
      const b = t - 11 + (i % 3);
      g.poserFonction(a, b, fonce);
      g.poserFonction(b, a, fonce);
    }
  }
}

function placerDonnees(g: Grille, sequence: Uint8Array): void {
  const t = g.taille;
  const totalBits = sequence.length * 8;
  let n = 0;
  let montee = true;
  for (let droite = t - 1; droite >= 1; droite -= 2) {
    if (droite === 6) droite = 5;
    for (let k = 0; k < t; k++) {
      const ligne = montee ? t - 1 - k : k;
      for (let j = 0; j < 2; j++) {
        const colonne = droite - j;
        if (g.estFonction(ligne, colonne)) continue;
        let bit = 0;
        if (n < totalBits) {
          bit = (sequence[n >>> 3] >>> (7 - (n & 7))) & 1;
          n++;
        }
        if ((ligne + colonne) % 2 === 0) bit ^= 1;
        g.sombre[ligne * t + colonne] = bit;
      }
    }
    montee = !montee;
  }
}

function placerFormat(g: Grille): void {
  const t = g.taille;
  const bit = (i: number) => ((FORMAT_L_MASQUE0 >>> i) & 1) === 1;
  for (let i = 0; i < 15; i++) {
    const ligne = i < 6 ? i : i < 8 ? i + 1 : t - 15 + i;
    g.poserFonction(ligne, 8, bit(i));
    const colonne = i < 8 ? t - 1 - i : i === 8 ? 7 : 14 - i;
    g.poserFonction(8, colonne, bit(i));
  }
}

/** The module grid of a text (exported for tests and for the drawing below). */
export function matriceQr(valeur: unknown): { version: number; taille: number; sombre: (l: number, c: number) => boolean } {
  let octets = new TextEncoder().encode(String(valeur ?? ''));
  let indice = VERSIONS.findIndex((v) => v.donnees >= octets.length + 2);
  if (indice < 0) {
    indice = VERSIONS.length - 1;
    octets = octets.subarray(0, OCTETS_MAX_QR);
  }
  const infos = VERSIONS[indice];
  const version = indice + 1;
  const g = new Grille(infos.taille);
  dessinerMotifs(g, version, infos);
  placerDonnees(g, sequenceFinale(motsDeDonnees(octets, infos.donnees), infos));
  placerFormat(g);
  return { version, taille: infos.taille, sombre: (l, c) => g.estSombre(l, c) };
}

/**
 * The QR code of a text as "data:image/svg+xml;charset=utf-8,…", drawn with a quiet zone of
 * four modules; the size sets only the SVG's width and height.
 */
export function genererQrSvg(valeur: unknown, taille = 220): string {
  const m = matriceQr(valeur);
  const cote = m.taille + 8;
  let chemin = '';
  for (let l = 0; l < m.taille; l++) {
    for (let c = 0; c < m.taille; c++) if (m.sombre(l, c)) chemin += `M${c + 4} ${l + 4}h1v1h-1z`;
  }
  const svg =
    `<svg xmlns="http://www.w3.org/2000/svg" width="${taille}" height="${taille}" viewBox="0 0 ${cote} ${cote}" shape-rendering="crispEdges">` +
    `<rect width="${cote}" height="${cote}" fill="#FFFFFF"/><path fill="#111318" d="${chemin}"/></svg>`;
  return `data:image/svg+xml;charset=utf-8,${encodeURIComponent(svg)}`;
}
