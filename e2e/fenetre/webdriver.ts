/**
 * Drives the test build of the desktop program (the only build that allows automation)
 * through WebKit's WebDriver, on a port chosen by the system.
 */
import { spawn, type ChildProcess } from 'node:child_process';
import { readdirSync, readFileSync } from 'node:fs';
import { createServer } from 'node:net';
import { join } from 'node:path';
import { DELAI_ECRAN, DELAI_TRAVAIL } from '../support/delais';
import { RACINE_PROJET } from '../support/serveurs';

export const PROGRAMME_TEST = join(RACINE_PROJET, 'build', 'host', 'talmeo-verolan-test');

/** A TCP port free on 127.0.0.1 at the time of asking. */
export async function portLibre(): Promise<number> {
  return new Promise((ok, ko) => {
    const s = createServer();
    s.once('error', ko);
    s.listen(0, '127.0.0.1', () => {
      const port = (s.address() as { port: number }).port;
      s.close(() => ok(port));
    });
  });
}

/** Asks `condition` every 100 ms until it holds; fails after `delaiMs`. */
async function attendre(condition: () => Promise<boolean>, delaiMs: number): Promise<void> {
  const fin = Date.now() + delaiMs;
  while (Date.now() < fin) {
    if (await condition()) return;
    await new Promise((r) => setTimeout(r, 100));
  }
  throw new Error('délai dépassé');
}

/** Parent and state of a running process, from /proc; null once it is gone. */
function lireProcessus(pid: number): { parent: number; etat: string } | null {
  try {
    // "pid (name) state ppid …": the name may hold spaces and parentheses
    const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
    const [etat, parent] = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    return { parent: Number(parent), etat };
  } catch {
    return null;
  }
}

/** Every process below `racine` (children, their children, …). */
function descendants(racine: number): number[] {
  const enfants = new Map<number, number[]>();
  for (const nom of readdirSync('/proc')) {
    const pid = Number(nom);
    if (!Number.isInteger(pid)) continue;
    const p = lireProcessus(pid);
    if (p) enfants.set(p.parent, [...(enfants.get(p.parent) ?? []), pid]);
  }
  const trouves: number[] = [];
  const aVoir = [racine];
  while (aVoir.length > 0) {
    for (const e of enfants.get(aVoir.pop() as number) ?? []) {
      trouves.push(e);
      aVoir.push(e);
    }
  }
  return trouves;
}

/** Gone, or a zombie waiting for its parent: it holds no file any more. */
function termine(pid: number): boolean {
  const p = lireProcessus(pid);
  return p === null || p.etat === 'Z';
}

/** Reference to a page element, as WebDriver hands it back. */
export type Element = { 'element-6066-11e4-a52e-4f735466cecf': string };
const CLE_ELEMENT = 'element-6066-11e4-a52e-4f735466cecf';

export interface SessionFenetre {
  /** Clicks an element with real input events. */
  cliquer(element: Element): Promise<void>;
  /** Types text into an element with real key events. */
  saisir(element: Element, texte: string): Promise<void>;
  executer<T>(script: string, ...args: unknown[]): Promise<T>;
  executerAsync<T>(script: string, ...args: unknown[]): Promise<T>;
  capture(): Promise<Buffer>;
  titre(): Promise<string>;
  url(): Promise<string>;
  fermer(): Promise<void>;
}

const REPEINDRE = `
  const point = document.createElement('div');
  point.id = 'talmeo-essai-repeindre';
  point.style.cssText = 'position:fixed;left:0;top:0;width:1px;height:1px;pointer-events:none;z-index:2147483647';
  document.documentElement.appendChild(point);
  let pas = 0;
  window.__talmeoRepeindre = setInterval(() => {
    point.style.background = pas++ % 2 ? 'rgba(0,0,0,0.004)' : 'rgba(255,255,255,0.004)';
    if (pas > 100) clearInterval(window.__talmeoRepeindre);
  }, 50);
  return 1;`;
const FIN_REPEINDRE = `
  clearInterval(window.__talmeoRepeindre);
  document.getElementById('talmeo-essai-repeindre')?.remove();
  return 1;`;

export class PiloteWebKit {
  private constructor(
    private readonly base: string,
    private readonly processus: ChildProcess,
  ) {}

  /** Starts WebKitWebDriver; `env` is handed on to the program it launches. */
  static async demarrer(env: NodeJS.ProcessEnv): Promise<PiloteWebKit> {
    const port = await portLibre();
    const processus = spawn('WebKitWebDriver', [`--port=${port}`, '--host=127.0.0.1'], {
      env,
      stdio: process.env.TALMEO_DEBUG ? 'inherit' : 'ignore',
    });
    const base = `http://127.0.0.1:${port}`;
    await attendre(async () => {
      try {
        return (await fetch(`${base}/status`)).ok;
      } catch {
        return false;
      }
    }, DELAI_ECRAN);
    return new PiloteWebKit(base, processus);
  }

  private async requete(methode: string, chemin: string, corps?: unknown): Promise<unknown> {
    const r = await fetch(`${this.base}${chemin}`, {
      method: methode,
      headers: { 'Content-Type': 'application/json' },
      body: corps === undefined ? undefined : JSON.stringify(corps),
    });
    const json = (await r.json()) as { value: unknown };
    if (!r.ok) throw new Error(`WebDriver ${methode} ${chemin} : ${JSON.stringify(json.value)}`);
    return json.value;
  }

  async ouvrirSession(args: string[] = []): Promise<SessionFenetre> {
    const valeur = (await this.requete('POST', '/session', {
      capabilities: {
        alwaysMatch: { 'webkitgtk:browserOptions': { binary: PROGRAMME_TEST, args } },
      },
    })) as { sessionId: string };
    const s = `/session/${valeur.sessionId}`;
    const requete = (m: string, c: string, corps?: unknown) => this.requete(m, c, corps);
    // The page is loaded by the program itself; wait for it.
    await attendre(async () => {
      try {
        const etat = await requete('POST', `${s}/execute/sync`, {
          script: 'return document.readyState',
          args: [],
        });
        return etat === 'complete';
      } catch {
        return false;
      }
    }, DELAI_TRAVAIL);
    const pilote = this.processus.pid;
    return {
      cliquer: async (element: Element) => {
        await requete('POST', `${s}/element/${element[CLE_ELEMENT]}/click`, {});
      },
      saisir: async (element: Element, texte: string) => {
        await requete('POST', `${s}/element/${element[CLE_ELEMENT]}/value`, { text: texte });
      },
      executer: async <T>(script: string, ...args: unknown[]) =>
        (await requete('POST', `${s}/execute/sync`, { script, args })) as T,
      executerAsync: async <T>(script: string, ...args: unknown[]) =>
        (await requete('POST', `${s}/execute/async`, { script, args })) as T,
      capture: async () => {
        // The driver's screenshot waits for the view's next paint, and the program draws its
        // pages without the GPU compositor, which paints only what changed: a still page never
        // answers. One corner pixel is changed by one step of alpha for a few seconds so that a
        // paint comes; it is gone once the screenshot is taken.
        await requete('POST', `${s}/execute/sync`, { script: REPEINDRE, args: [] });
        try {
          return Buffer.from((await requete('GET', `${s}/screenshot`)) as string, 'base64');
        } finally {
          await requete('POST', `${s}/execute/sync`, { script: FIN_REPEINDRE, args: [] }).catch(() => undefined);
        }
      },
      titre: async () => (await requete('GET', `${s}/title`)) as string,
      url: async () => (await requete('GET', `${s}/url`)) as string,
      fermer: async () => {
        // The program the driver started, with WebKit's own processes (the network
        // process holds the database): closing waits for all of them to end.
        const programme = pilote === undefined ? [] : descendants(pilote);
        await requete('DELETE', s).catch(() => undefined);
        await attendre(async () => programme.every(termine), DELAI_ECRAN);
      },
    };
  }

  /**
   * Ends the program the driver started at once (SIGKILL, as a power cut would), then waits
   * until WebKit's processes under it (the network process holds the database) are gone.
   */
  async couperProgramme(): Promise<void> {
    const pilote = this.processus.pid;
    if (pilote === undefined) throw new Error('pilote arrêté');
    const sous = descendants(pilote);
    const programme = sous.find((pid) => {
      try {
        return readFileSync(`/proc/${pid}/cmdline`, 'utf8').split('\0')[0] === PROGRAMME_TEST;
      } catch {
        return false;
      }
    });
    if (programme === undefined) throw new Error('programme introuvable');
    process.kill(programme, 'SIGKILL');
    await attendre(async () => sous.every(termine), DELAI_ECRAN);
  }

  /** Stops the driver and waits for it to exit (killed after 15 s without an answer). */
  async arreter(): Promise<void> {
    const p = this.processus;
    if (p.exitCode !== null || p.signalCode !== null) return;
    const fin = new Promise<void>((ok) => p.once('exit', () => ok()));
    p.kill('SIGTERM');
    const delai = setTimeout(() => p.kill('SIGKILL'), 15000);
    await fin;
    clearTimeout(delai);
  }
}
