// Start-up benchmark of the desktop program: time from process start to the page's load event
// in the real window, and resident memory of the host and its WebKit processes.
// Run under a display: xvfb-run -a node bench/demarrage.bench.mjs [runs]
import { spawn } from 'node:child_process';
import { mkdtempSync, readFileSync, readdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';

const programme = resolve(import.meta.dirname, '..', 'build', 'host', 'talmeo-verolan-test');
const essais = Number(process.argv[2] ?? 7);

function rssKo(pid) {
  try {
    const ligne = readFileSync(`/proc/${pid}/status`, 'utf8').split('\n').find((l) => l.startsWith('VmRSS:'));
    return ligne ? Number(ligne.split(/\s+/)[1]) : 0;
  } catch {
    return 0;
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

// The usual start finds its data folder already there; the first start creates it.
const dossierPartage = mkdtempSync(join(tmpdir(), 'talmeo-bench-'));

function unEssai(premier) {
  const donnees = premier ? mkdtempSync(join(tmpdir(), 'talmeo-bench-')) : dossierPartage;
  return new Promise((ok, ko) => {
    const debut = process.hrtime.bigint();
    const p = spawn(programme, [], {
      env: { ...process.env, TALMEO_MESURE_DEMARRAGE: '1', XDG_DATA_HOME: donnees },
      stdio: ['ignore', 'pipe', 'inherit'],
    });
    let sortie = '';
    const minuterie = setTimeout(() => { p.kill('SIGKILL'); ko(new Error('pas de chargement en 20 s')); }, 20000);
    p.stdout.on('data', (d) => {
      sortie += d;
      const m = /chargement_ms=([\d.]+)/.exec(sortie);
      if (!m) return;
      const mur = Number(process.hrtime.bigint() - debut) / 1e6;
      // Let the page settle before reading memory.
      setTimeout(() => {
        const hote = rssKo(p.pid);
        const total = [p.pid, ...descendants(p.pid)].reduce((s, pid) => s + rssKo(pid), 0);
        clearTimeout(minuterie);
        p.kill('SIGTERM');
        p.on('exit', () => {
          if (premier) rmSync(donnees, { recursive: true, force: true });
          ok({ mur, interne: Number(m[1]), hote, total });
        });
      }, 1000);
    });
  });
}

const mediane = (v) => [...v].sort((a, b) => a - b)[Math.floor(v.length / 2)];
const premiers = [];
for (let i = 0; i < 3; i++) premiers.push(await unEssai(true));
await unEssai(false);
const resultats = [];
for (let i = 0; i < essais; i++) resultats.push(await unEssai(false));
rmSync(dossierPartage, { recursive: true, force: true });
console.log(`essais : ${essais}`);
console.log(`premier démarrage (dossier de données neuf, médiane de 3) : ${mediane(premiers.map((r) => r.mur)).toFixed(0)} ms`);
console.log(`dans le processus, de main() au chargement (médiane) : ${mediane(resultats.map((r) => r.interne)).toFixed(0)} ms`);
console.log(`démarrage → chargement de la page (médiane) : ${mediane(resultats.map((r) => r.mur)).toFixed(0)} ms` +
  ` (min ${Math.min(...resultats.map((r) => r.mur)).toFixed(0)}, max ${Math.max(...resultats.map((r) => r.mur)).toFixed(0)})`);
console.log(`mémoire résidente de l'hôte (médiane) : ${(mediane(resultats.map((r) => r.hote)) / 1024).toFixed(0)} Mo`);
console.log(`hôte + processus WebKit (médiane) : ${(mediane(resultats.map((r) => r.total)) / 1024).toFixed(0)} Mo`);
