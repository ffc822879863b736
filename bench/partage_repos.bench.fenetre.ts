/**
 * The main device sharing with nothing happening, 50 000 sales published: the 2-second
 * cycle of the page (pull the queue, publish the copy, unchanged) runs for 60 s in the real
 * window against the host's server, and the CPU time of the host process and of WebKit's
 * processes over that minute is printed, as a share of one core. The page's own building
 * of the copy is left out (the page keeps it in memory while nothing changes): this is
 * what the bridge, the host and the server cost per idle cycle, with the copy sent whole at
 * each cycle and with the copy named by its token once the host holds it. Then the whole
 * main device as it runs: the owner shares 50 000 sales from the team screen and the page's
 * own cycle runs for 60 s (its snapshot build included).
 * TALMEO_BENCH=1 xvfb-run -a npx vitest run --config vitest.fenetre.config.ts bench/partage_repos.bench.fenetre.ts
 */
import { afterAll, beforeAll, describe, it } from 'vitest';
import { mkdtempSync, readFileSync, readdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { PiloteWebKit, portLibre, PROGRAMME_TEST, type SessionFenetre } from '../e2e/fenetre/webdriver';
import { DELAI_TRAVAIL } from '../e2e/support/delais';
import { attendreMessageEquipe, creerProprietaire, ouvrirEquipe, ouvrirFenetre, type Fenetre } from '../e2e/fenetre/outils';
import { REMPLIR_VENTES } from './ventesFenetre';

const DUREE_MS = 60_000;
const TICKS_PAR_SECONDE = 100;

/** pid → [parent, CPU ticks (user + system)], for every process. */
function processus(): Map<number, [number, number]> {
  const tous = new Map<number, [number, number]>();
  for (const nom of readdirSync('/proc')) {
    const pid = Number(nom);
    if (!Number.isInteger(pid)) continue;
    try {
      const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
      const champs = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      tous.set(pid, [Number(champs[1]), Number(champs[11]) + Number(champs[12])]);
    } catch {
      // gone meanwhile
    }
  }
  return tous;
}

/** The program this worktree built, started by the driver (its command line names it); the last started when several run. */
function pidProgramme(): number {
  let trouve = -1;
  for (const nom of readdirSync('/proc')) {
    const pid = Number(nom);
    if (!Number.isInteger(pid)) continue;
    try {
      if (readFileSync(`/proc/${pid}/cmdline`, 'utf8').split('\0')[0] === PROGRAMME_TEST) trouve = Math.max(trouve, pid);
    } catch {
      // gone meanwhile
    }
  }
  if (trouve < 0) throw new Error('programme introuvable');
  return trouve;
}

/** CPU ticks of the host process and of all its descendants (WebKit's processes). */
function ticks(hote: number): { hote: number; webkit: number } {
  const tous = processus();
  let webkit = 0;
  const aVoir = [hote];
  while (aVoir.length > 0) {
    const parent = aVoir.pop() as number;
    for (const [pid, [p, t]] of tous) {
      if (p === parent) {
        webkit += t;
        aVoir.push(pid);
      }
    }
  }
  return { hote: tous.get(hote)?.[1] ?? 0, webkit };
}

const vente = (i: number) => ({
  id: `v-${i}`, numero_vente: `VTE-${i}`, date_vente: '28/11/2026', code_produit: 'P-001', type_delivrance: 'Vente libre',
  nom_client: `Client ${i}`, prescripteur: 'Dr Mabiala', quantite: 2, prix_unitaire: 1500, montant_verse: 3000,
  version_enregistrement: 1, op_uuid: `o-${i}`, cree_le: '2026-11-28T08:00:00.000Z', modifie_le: '2026-11-28T08:00:00.000Z',
  est_exemple: false, est_formation: false,
});

describe('partage Wi-Fi au repos : CPU de l’appareil maître', () => {
  const dossier = mkdtempSync(join(tmpdir(), 'talmeo-banc-repos-'));
  let pilote: PiloteWebKit;
  let session: SessionFenetre;

  beforeAll(async () => {
    pilote = await PiloteWebKit.demarrer({ ...process.env, HOME: join(dossier, 'maison'), XDG_DATA_HOME: join(dossier, 'donnees') });
    session = await pilote.ouvrirSession();
  });
  afterAll(async () => {
    await session?.fermer();
    await pilote?.arreter();
    rmSync(dossier, { recursive: true, force: true });
  });

  // Two ways for the page to publish the unchanged copy at each cycle: the whole text each
  // time, or (as the page does) the whole text once and then only the name the host gave it.
  for (const mode of ['texte entier', 'par son nom'] as const) {
    it(`50 000 ventes, 60 s, copie publiée ${mode}`, { timeout: 300_000 }, async () => {
      const compte = { id: 'c1', identifiant: 'caisse2', nom_complet: 'Awa', role: 'gestionnaire', sel_hex: '00', pin_hash_hex: 'aa', actif: true };
      const snapshot = {
        app_nom: 'TALMEO Verolan', comptes: [compte], invitations: [], tombstones: [], structure: { nomOrganisme: 'Pharmacie du Parc' },
        tables: { ventes_comptoir: Array.from({ length: 50_000 }, (_, i) => vente(i)) },
      };
      const texte = JSON.stringify(snapshot);
      const port = await portLibre();
      // The copy is handed to the page once; the page then runs the cycle by itself.
      const r = await session.executerAsync<{ ok: boolean; e?: string; cycles?: number }>(
        `const [texte, port, parNom, fini] = arguments;
         const invoke = window.__TALMEO__.core.invoke;
         const lu = (v) => (typeof v === 'string' ? JSON.parse(v) : v);
         let jeton = null;
         const publier = async () => {
           if (parNom && jeton) {
             const r = lu(await invoke('reconduire_snapshot_wifi', { jeton }));
             if (r.ok === true) return;
           }
           const r = lu(await invoke('maj_snapshot_wifi', { snapshotJson: texte }));
           jeton = typeof r.jeton_publication === 'string' ? r.jeton_publication : null;
         };
         (async () => {
           await invoke('demarrer_serveur_wifi', { port, snapshotJson: texte });
           await publier();
           window.__cycles = 0;
           window.__arret = false;
           const cycle = async () => {
             if (window.__arret) return;
             await invoke('tirer_mutations_wifi', {});
             await publier();
             window.__cycles += 1;
           };
           window.__minuteur = setInterval(() => { cycle().catch(() => undefined); }, 2000);
           fini({ ok: true });
         })().catch((e) => fini({ ok: false, e: String(e) }));`,
        texte,
        port,
        mode === 'par son nom',
      );
      if (!r.ok) throw new Error(r.e);
      const hote = pidProgramme();
      const debut = ticks(hote);
      const t0 = performance.now();
      await new Promise((ok) => setTimeout(ok, DUREE_MS));
      const fin = ticks(hote);
      const ecoule = (performance.now() - t0) / 1000;
      const cycles = await session.executer<number>(
        'clearInterval(window.__minuteur); window.__arret = true; return window.__cycles;',
      );
      await session.executerAsync(
        `const fini = arguments[0]; window.__TALMEO__.core.invoke('arreter_serveur_wifi', {}).then(() => fini(1), () => fini(0));`,
      );
      const part = (t: number) => ((t / TICKS_PAR_SECONDE / ecoule) * 100).toFixed(2);
      console.log(
        `[partage au repos 50 000 ventes, JSON ${(texte.length / 1e6).toFixed(1)} Mo, copie ${mode}] ${ecoule.toFixed(0)} s, ${cycles} cycles : ` +
          `processus hôte ${part(fin.hote - debut.hote)} % d'un cœur · processus WebKit ${part(fin.webkit - debut.webkit)} % d'un cœur`,
      );
    });
  }
});

// The whole main device as it runs: the owner shares from the team screen and the page's own
// controller runs its cycle (pull, snapshot build, publication by name while nothing changes).
describe('partage Wi-Fi au repos par la page : CPU de l’appareil maître', () => {
  let fenetre: Fenetre;

  beforeAll(async () => {
    fenetre = await ouvrirFenetre('talmeo-banc-repos-page-', { TALMEO_PORT_WIFI_ESSAI: String(await portLibre()) });
  });
  afterAll(async () => fenetre?.fermer());

  it('50 000 ventes, 60 s, cycle de la page', { timeout: 600_000 }, async () => {
    const { session } = fenetre;
    await creerProprietaire(fenetre);
    for (let debut = 0; debut < 50_000; debut += 5000) {
      if (!(await session.executerAsync<boolean>(REMPLIR_VENTES, debut, debut + 5000))) throw new Error('remplissage impossible');
    }
    await ouvrirEquipe(session, DELAI_TRAVAIL);
    await fenetre.cliquer('button', 'Activer le partage Wi-Fi local');
    await attendreMessageEquipe(session, /^Partage Wi-Fi local actif sur /, 120_000);
    // The first cycles read the tables and publish the whole copy: let them pass.
    await new Promise((ok) => setTimeout(ok, 15_000));
    const hote = pidProgramme();
    const debut = ticks(hote);
    const t0 = performance.now();
    await new Promise((ok) => setTimeout(ok, DUREE_MS));
    const fin = ticks(hote);
    const ecoule = (performance.now() - t0) / 1000;
    const part = (t: number) => ((t / TICKS_PAR_SECONDE / ecoule) * 100).toFixed(2);
    console.log(
      `[partage au repos 50 000 ventes, cycle de la page] ${ecoule.toFixed(0)} s : ` +
        `processus hôte ${part(fin.hote - debut.hote)} % d'un cœur · processus WebKit ${part(fin.webkit - debut.webkit)} % d'un cœur · ` +
        `ensemble ${part(fin.hote - debut.hote + fin.webkit - debut.webkit)} % d'un cœur`,
    );
  });
});
