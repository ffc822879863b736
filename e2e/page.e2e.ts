import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { lancerChromium, type Navigateur } from './support/navigateur';
import { servirDist, type Serveur } from './support/serveurs';

describe('page construite dans Chromium', () => {
  let serveur: Serveur;
  let navigateur: Navigateur;
  beforeAll(async () => {
    serveur = await servirDist();
    navigateur = await lancerChromium();
  });
  afterAll(async () => {
    await navigateur?.fermer();
    await serveur?.fermer();
  });

  it('se charge sans erreur de console, sans hôte de bureau', async () => {
    const page = await navigateur.contexte.newPage();
    const erreurs: string[] = [];
    page.on('console', (m) => {
      if (m.type() === 'error') erreurs.push(m.text());
    });
    page.on('pageerror', (e) => erreurs.push(e.message));
    await page.goto(serveur.url, { waitUntil: 'load' });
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
