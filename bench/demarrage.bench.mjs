// Start-up benchmark of the desktop program: time from process start to the page's load event
// in the real window, against a bare WebKitGTK window (bench/fenetre_nue.cpp: a window, a view
// and one tiny page through a custom secure scheme) measured in the same run, runs alternated;
// and the memory (resident and proportional) of the host and of its WebKit processes.
// Run under a display: xvfb-run -a node bench/demarrage.bench.mjs [runs]
import { execFileSync, spawn } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';

const racine = resolve(import.meta.dirname, '..');
const programme = join(racine, 'build', 'host', 'talmeo-verolan-test');
const essais = Number(process.argv[2] ?? 7);

// The reference program, built here with the system's compiler (not part of any product build).
function construireReference() {
  const source = join(racine, 'bench', 'fenetre_nue.cpp');
  const sortie = join(racine, 'build', 'bench', 'fenetre-nue');
  if (existsSync(sortie) && statSync(sortie).mtimeMs >= statSync(source).mtimeMs) return sortie;
  mkdirSync(join(racine, 'build', 'bench'), { recursive: true });
  const drapeaux = execFileSync('pkg-config', ['--cflags', '--libs', 'gtk+-3.0', 'webkit2gtk-4.1'], { encoding: 'utf8' });
  execFileSync('g++', ['-std=c++20', '-O2', source, '-o', sortie, ...drapeaux.trim().split(/\s+/)], { stdio: 'inherit' });
  return sortie;
}
const reference = construireReference();

function champKo(pid, fichier, nom) {
  try {
    const ligne = readFileSync(`/proc/${pid}/${fichier}`, 'utf8').split('\n').find((l) => l.startsWith(`${nom}:`));
    return ligne ? Number(ligne.split(/\s+/)[1]) : 0;
  } catch {
    return 0;
  }
}
const rssKo = (pid) => champKo(pid, 'status', 'VmRSS');
const pssKo = (pid) => champKo(pid, 'smaps_rollup', 'Pss');

function nomProcessus(pid) {
  try {
    return readFileSync(`/proc/${pid}/comm`, 'utf8').trim();
  } catch {
    return '?';
  }
}

function descendants(pid) {
  const enfants = [];
  for (const entree of readdirSync('/proc')) {
    if (!/^\d+$/.test(entree)) continue;
    try {
      const stat = readFileSync(`/proc/${entree}/stat`, 'utf8');
      const parent = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      if (parent === pid) enfants.push(Number(entree), ...descendants(Number(entree)));
    } catch {
      // process ended meanwhile
    }
  }
  return enfants;
}

// WebKit's child processes may still be writing there for a moment after the program ended.
function effacer(dossier) {
  try {
    rmSync(dossier, { recursive: true, force: true, maxRetries: 5, retryDelay: 200 });
  } catch {
    // left in the temporary folder
  }
}

// The usual start finds its data folder already there; the first start creates it.
const dossierPartage = mkdtempSync(join(tmpdir(), 'talmeo-bench-'));
const dossierReference = mkdtempSync(join(tmpdir(), 'talmeo-bench-nue-'));

function unEssai(executable, premier, donneesUsuelles = dossierPartage) {
  const donnees = premier ? mkdtempSync(join(tmpdir(), 'talmeo-bench-')) : donneesUsuelles;
  return new Promise((ok, ko) => {
    const debut = process.hrtime.bigint();
    const p = spawn(executable, [], {
      env: { ...process.env, TALMEO_MESURE_DEMARRAGE: '1', XDG_DATA_HOME: donnees },
      stdio: ['ignore', 'pipe', 'inherit'],
    });
    let sortie = '';
    const minuterie = setTimeout(() => { p.kill('SIGKILL'); ko(new Error('pas de chargement en 20 s')); }, 20000);
    p.stdout.on('data', (d) => {
      sortie += d;
      const m = /chargement_ms=([\d.]+)/.exec(sortie);
      if (!m || sortie.includes('\u0000')) return;
      sortie += '\u0000';
      const mur = Number(process.hrtime.bigint() - debut) / 1e6;
      // Let the page settle before reading memory.
      setTimeout(() => {
        const parProcessus = {};
        for (const pid of [p.pid, ...descendants(p.pid)]) {
          const nom = pid === p.pid ? 'hôte' : nomProcessus(pid);
          const avant = parProcessus[nom] ?? { rss: 0, pss: 0 };
          parProcessus[nom] = { rss: avant.rss + rssKo(pid), pss: avant.pss + pssKo(pid) };
        }
        clearTimeout(minuterie);
        p.kill('SIGTERM');
        p.on('exit', () => {
          if (premier) effacer(donnees);
          const t = /temps_page=(.*)\n/.exec(sortie);
          ok({ mur, interne: Number(m[1]), parProcessus, page: t ? JSON.parse(t[1]) : null });
        });
      }, 1000);
    });
  });
}

const mediane = (v) => [...v].sort((a, b) => a - b)[Math.floor(v.length / 2)];
const premiers = [];
for (let i = 0; i < 3; i++) premiers.push(await unEssai(programme, true));
await unEssai(programme, false);
await unEssai(reference, false, dossierReference);
const resultats = [];
const nus = [];
for (let i = 0; i < essais; i++) {
  nus.push(await unEssai(reference, false, dossierReference));
  resultats.push(await unEssai(programme, false));
}
effacer(dossierPartage);
effacer(dossierReference);

const mo = (ko) => (ko / 1024).toFixed(0);
const murs = resultats.map((r) => r.mur);
const mursNus = nus.map((r) => r.mur);
console.log(`essais : ${essais} (fenêtre nue et programme en alternance)`);
console.log(`premier démarrage (dossier de données neuf, médiane de 3) : ${mediane(premiers.map((r) => r.mur)).toFixed(0)} ms`);
console.log(`dans le processus, de main() au chargement (médiane) : ${mediane(resultats.map((r) => r.interne)).toFixed(0)} ms` +
  ` (fenêtre nue : ${mediane(nus.map((r) => r.interne)).toFixed(0)} ms)`);
console.log(`démarrage → chargement de la page (médiane) : ${mediane(murs).toFixed(0)} ms` +
  ` (min ${Math.min(...murs).toFixed(0)}, max ${Math.max(...murs).toFixed(0)})`);
console.log(`fenêtre WebKitGTK nue, même mesure (médiane) : ${mediane(mursNus).toFixed(0)} ms` +
  ` (min ${Math.min(...mursNus).toFixed(0)}, max ${Math.max(...mursNus).toFixed(0)})`);
console.log(`rapport programme / fenêtre nue : ${(mediane(murs) / mediane(mursNus)).toFixed(2)} ×`);
// Inside the page (its own clock, from the navigation's start): where the time before the load
// event goes.
const pages = resultats.map((r) => r.page).filter((p) => p && p.navigation.length > 0);
if (pages.length > 0) {
  const champ = (nom) => mediane(pages.map((p) => p.navigation[0][nom])).toFixed(0);
  console.log(`dans la page (médianes, ms depuis le début de la navigation) : document reçu ${champ('responseEnd')}, ` +
    `interactif ${champ('domInteractive')}, DOMContentLoaded fini ${champ('domContentLoadedEventEnd')}, ` +
    `événement load ${champ('loadEventStart')}`);
}
for (const [titre, serie] of [['programme', resultats], ['fenêtre nue', nus]]) {
  const noms = [...new Set(serie.flatMap((r) => Object.keys(r.parProcessus)))];
  const parties = noms.map((nom) => {
    const v = (champ) => mediane(serie.map((r) => r.parProcessus[nom]?.[champ] ?? 0));
    return `${nom} ${mo(v('pss'))} (RSS ${mo(v('rss'))})`;
  });
  const total = (champ) => mediane(serie.map((r) => Object.values(r.parProcessus).reduce((s, x) => s + x[champ], 0)));
  console.log(`mémoire ${titre}, Mo PSS (RSS) : ${parties.join(', ')} ; total ${mo(total('pss'))} (RSS ${mo(total('rss'))})`);
}
