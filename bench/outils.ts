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
    const w = window as unknown as { __ecart: number; __arret: boolean };
    w.__ecart = 0;
    w.__arret = false;
    let precedent = performance.now();
    const image = (t: number) => {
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
