import { describe, expect, it } from 'vitest';
import { servirDist } from './support/serveurs';
import { serveurEtChromium } from './support/suite';

describe('page construite dans Chromium', () => {
  const suite = serveurEtChromium({ serveur: servirDist });

  it('se charge sans erreur de console, sans hôte de bureau', async () => {
    const page = await suite.navigateur.contexte.newPage();
    const erreurs: string[] = [];
    page.on('console', (m) => {
      if (m.type() === 'error') erreurs.push(m.text());
    });
    page.on('pageerror', (e) => erreurs.push(e.message));
    await page.goto(suite.serveur.url, { waitUntil: 'load' });
    await page.locator('#root > *').first().waitFor();
    expect(await page.title()).toBe('TALMEO Verolan — Application hors ligne TALMEO');
    expect(await page.evaluate(() => document.documentElement.lang)).toBe('fr');
    const pontPresent = await page.evaluate(async () => {
      const w = window as unknown as Record<string, unknown>;
      return Boolean(w.__TALMEO__ || w.__TALMEO_INTERNALS__);
    });
    expect(pontPresent).toBe(false);
    expect(erreurs).toEqual([]);
    await page.close();
  });
});
