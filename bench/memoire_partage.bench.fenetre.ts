/**
 * Memory of the desktop program sharing 50 000 sales (TALMEO_BENCH_FICHES), in the real window
 * (test build): the owner stores the sales, shares from the team screen, the 2-second cycle runs
 * for TALMEO_BENCH_ATTENTE_S seconds (30 by default), then the proportional (PSS) and resident
 * (RSS) memory of the host process, of WebKit's web processes and of its network process is
 * printed, in MB, with the anonymous part of the PSS (heaps, as opposed to mapped libraries).
 * TALMEO_BENCH=1 xvfb-run -a npx vitest run --config vitest.fenetre.config.ts bench/memoire_partage.bench.fenetre.ts
 */
import { afterAll, beforeAll, describe, it } from 'vitest';
import { readFileSync, readdirSync } from 'node:fs';
import { DELAI_TRAVAIL } from '../e2e/support/delais';
import { attendre, attendreMessageEquipe, creerProprietaire, ouvrirEquipe, ouvrirFenetre, portLibre, type Fenetre } from '../e2e/fenetre/outils';
import { PROGRAMME_TEST } from '../e2e/fenetre/webdriver';
import { REMPLIR_VENTES } from './ventesFenetre';

const FICHES = Number(process.env.TALMEO_BENCH_FICHES ?? 50_000);
const ATTENTE_MS = Number(process.env.TALMEO_BENCH_ATTENTE_S ?? 30) * 1000;
// With TALMEO_BENCH_RELANCE=1 the program is stopped once sharing is on and started again on
// the same data: sharing resumes by itself, the owner signs in, and the figure no longer holds
// what filling the database and the first share left in the page.
const RELANCE = process.env.TALMEO_BENCH_RELANCE === '1';

function lireKo(pid: number, fichier: string, champ: string): number {
  try {
    const ligne = readFileSync(`/proc/${pid}/${fichier}`, 'utf8').split('\n').find((l) => l.startsWith(`${champ}:`));
    return ligne ? Number(ligne.split(/\s+/)[1]) : 0;
  } catch {
    return 0;
  }
}

function parents(): Map<number, number> {
  const tous = new Map<number, number>();
  for (const nom of readdirSync('/proc')) {
    const pid = Number(nom);
    if (!Number.isInteger(pid)) continue;
    try {
      const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
      tous.set(pid, Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]));
    } catch {
      // gone meanwhile
    }
  }
  return tous;
}

/** The program this worktree built, started by the driver, and all its descendants by name. */
function memoireParProcessus(): Map<string, { pss: number; rss: number; anon: number }> {
  const tous = parents();
  const hote = [...tous.keys()].find((pid) => {
    try {
      return readFileSync(`/proc/${pid}/cmdline`, 'utf8').split('\0')[0] === PROGRAMME_TEST;
    } catch {
      return false;
    }
  });
  if (hote === undefined) throw new Error('programme introuvable');
  const resultat = new Map<string, { pss: number; rss: number; anon: number }>();
  const ajouter = (pid: number, nom: string) => {
    const avant = resultat.get(nom) ?? { pss: 0, rss: 0, anon: 0 };
    resultat.set(nom, {
      pss: avant.pss + lireKo(pid, 'smaps_rollup', 'Pss'),
      rss: avant.rss + lireKo(pid, 'status', 'VmRSS'),
      anon: avant.anon + lireKo(pid, 'smaps_rollup', 'Pss_Anon'),
    });
  };
  ajouter(hote, 'hôte');
  const aVoir = [hote];
  while (aVoir.length > 0) {
    const parent = aVoir.pop() as number;
    for (const [pid, p] of tous) {
      if (p !== parent) continue;
      aVoir.push(pid);
      let nom = '?';
      try {
        nom = readFileSync(`/proc/${pid}/comm`, 'utf8').trim();
      } catch {
        // gone meanwhile
      }
      ajouter(pid, nom);
    }
  }
  return resultat;
}

describe('mémoire de l’appareil maître qui partage', () => {
  let fenetre: Fenetre;
  let port = 0;

  beforeAll(async () => {
    port = await portLibre();
    fenetre = await ouvrirFenetre('talmeo-banc-memoire-', { TALMEO_PORT_WIFI_ESSAI: String(port) });
  });
  afterAll(async () => fenetre?.fermer());

  it(`${FICHES} ventes partagées`, { timeout: 900_000 }, async () => {
    const session = fenetre.session;
    await creerProprietaire(fenetre);
    for (let debut = 0; debut < FICHES; debut += 5000) {
      if (!(await session.executerAsync<boolean>(REMPLIR_VENTES, debut, Math.min(FICHES, debut + 5000)))) throw new Error('remplissage impossible');
    }
    await ouvrirEquipe(session, DELAI_TRAVAIL);
    await fenetre.cliquer('button', 'Activer le partage Wi-Fi local');
    await attendreMessageEquipe(session, /^Partage Wi-Fi local actif sur /, 120000);
    if (RELANCE) {
      await fenetre.couperEtRelancer();
      await attendre(async () => (await fetch(`http://127.0.0.1:${port}/api/wifi/info`).catch(() => null))?.ok, 'partage repris', DELAI_TRAVAIL);
      await fenetre.session.saisir(await fenetre.element('champ', 'Code PIN (6 chiffres) *'), '482915');
      await fenetre.cliquer('button', "Déverrouiller l'application");
      await fenetre.element('h1,h2', '^Tableau de bord — ', true, DELAI_TRAVAIL);
    }
    await new Promise((ok) => setTimeout(ok, ATTENTE_MS));
    const mesure = memoireParProcessus();
    const mo = (ko: number) => (ko / 1024).toFixed(0);
    const total = [...mesure.values()].reduce((s, v) => ({ pss: s.pss + v.pss, rss: s.rss + v.rss }), { pss: 0, rss: 0 });
    console.log(
      `[mémoire, ${FICHES} ventes partagées${RELANCE ? ', programme relancé' : ''}, après ${ATTENTE_MS / 1000} s de partage] Mo PSS (RSS ; PSS anonyme) : ` +
        [...mesure].map(([nom, v]) => `${nom} ${mo(v.pss)} (${mo(v.rss)} ; ${mo(v.anon)})`).join(' · ') +
        ` · total ${mo(total.pss)} (${mo(total.rss)})`,
    );
  });
});
