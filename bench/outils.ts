/** Set-up shared by the front-end benchmarks in Chromium. */
import { beforeAll } from 'vitest';
import type { Page } from 'playwright-core';
import { serveurEtChromium } from '../e2e/support/suite';
import { demarrerServeurDev } from '../e2e/support/serveurs';

/**
 * The development server and Chromium for the suite, with one page open on the
 * server's origin: its scripts can `await import('/engine/…ts')` and use the
 * browser's own IndexedDB. Call inside `describe`.
 */
export function pageSurServeurDev(): { readonly page: Page } {
  const suite = serveurEtChromium({ serveur: demarrerServeurDev });
  const banc = {} as { page: Page };
  beforeAll(async () => {
    banc.page = await suite.navigateur.contexte.newPage();
    await banc.page.goto(`${suite.serveur.url}favicon.svg`);
  });
  return banc;
}

/**
 * Watches the page's frames from now on; the returned function stops watching
 * and gives the longest gap between two frames, in milliseconds.
 */
export async function suivreImages(page: Page): Promise<() => Promise<number>> {
  await page.evaluate(() => {
    const w = window as unknown as { __ecart: number; __arret: boolean; __finEcart: number };
    w.__ecart = 0;
    w.__finEcart = 0;
    w.__arret = false;
    let precedent = performance.now();
    const image = (t: number) => {
      if (t - precedent > w.__ecart) w.__finEcart = t;
      w.__ecart = Math.max(w.__ecart, t - precedent);
      precedent = t;
      if (!w.__arret) requestAnimationFrame(image);
    };
    requestAnimationFrame(image);
  });
  return () =>
    page.evaluate(() => {
      const w = window as unknown as { __ecart: number; __arret: boolean };
      w.__arret = true;
      return Math.round(w.__ecart);
    });
}

interface NoeudProfil {
  id: number;
  callFrame: { functionName: string; url: string; lineNumber: number };
}

/**
 * With TALMEO_BENCH_PROFIL=1: samples the page's main thread (CPU profiler)
 * while `travail` runs and prints the functions with the most self time,
 * "(idle)" being time spent waiting (IndexedDB's own work happens in the
 * browser process, a Worker's on its own thread). Otherwise just runs it.
 */
function cleDe(n: NoeudProfil | undefined): string {
  if (!n) return '';
  const fichier = n.callFrame.url.replace(/^.*\/(?=[^/]+$)/, '').replace(/\?.*$/, '');
  return `${n.callFrame.functionName || '(anonyme)'} ${fichier}${fichier ? `:${n.callFrame.lineNumber + 1}` : ''}`;
}

export async function profiler<T>(page: Page, titre: string, travail: () => Promise<T>): Promise<T> {
  if (!process.env.TALMEO_BENCH_PROFIL) return travail();
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Profiler.enable');
  await cdp.send('Profiler.setSamplingInterval', { interval: 500 });
  await cdp.send('Profiler.start');
  const resultat = await travail();
  const { profile } = (await cdp.send('Profiler.stop')) as unknown as {
    profile: { nodes: NoeudProfil[]; samples: number[]; timeDeltas: number[] };
  };
  await cdp.detach();
  const parNoeud = new Map(profile.nodes.map((n) => [n.id, n]));
  const propre = new Map<string, number>();
  let total = 0;
  profile.samples.forEach((id, i) => {
    const n = parNoeud.get(id);
    const dt = (profile.timeDeltas[i + 1] ?? 0) / 1000;
    total += dt;
    if (!n) return;
    const cle = cleDe(n);
    propre.set(cle, (propre.get(cle) ?? 0) + dt);
  });
  const lister = (m: Map<string, number>, n: number) =>
    [...m.entries()]
      .sort((a, b) => b[1] - a[1])
      .slice(0, n)
      .map(([k, ms]) => `  ${String(Math.round(ms)).padStart(6)} ms  ${k}`)
      .join('\n');
  console.log(`profil « ${titre} » (${Math.round(total)} ms échantillonnées, temps propre) :\n${lister(propre, 18)}`);
  // The longest stretch without "(idle)" samples: what kept the page from drawing a frame.
  let plusLong = { ms: 0, debut: 0, fin: 0 };
  let debut = 0;
  let duree = 0;
  profile.samples.forEach((id, i) => {
    const dt = (profile.timeDeltas[i + 1] ?? 0) / 1000;
    if (cleDe(parNoeud.get(id)) === '(idle) ') {
      debut = i + 1;
      duree = 0;
      return;
    }
    duree += dt;
    if (duree > plusLong.ms) plusLong = { ms: duree, debut, fin: i };
  });
  const dansBloc = new Map<string, number>();
  for (let i = plusLong.debut; i <= plusLong.fin; i++) {
    const cle = cleDe(parNoeud.get(profile.samples[i]));
    dansBloc.set(cle, (dansBloc.get(cle) ?? 0) + (profile.timeDeltas[i + 1] ?? 0) / 1000);
  }
  console.log(`  plus long bloc sans attente : ${Math.round(plusLong.ms)} ms, dont :\n${lister(dansBloc, 8)}`);
  return resultat;
}
