/** Draws the module workspace alone in Chromium, over the browser's real IndexedDB, through the development server. */
import { beforeEach, expect } from 'vitest';
import type { Page } from 'playwright-core';
import type { Navigateur } from '../support/navigateur';
import { demarrerServeurDev, type Serveur } from '../support/serveurs';
import { serveurEtChromium } from '../support/suite';

const PAGE_VIDE =
  '<!doctype html><html lang="fr"><head><meta charset="utf-8"><meta name="viewport" content="width=device-width, initial-scale=1"><title>Essai</title></head><body><div id="racine"></div></body></html>';

export interface OptionsMontage {
  moduleId: string;
  role?: string;
  formation?: boolean;
  devise?: string;
  collaborateur?: boolean;
}

/** A fresh page on an empty database and empty local storage. */
export async function nouvellePage(navigateur: Navigateur, serveur: Serveur): Promise<{ page: Page; erreurs: string[] }> {
  const page = await navigateur.contexte.newPage();
  const erreurs: string[] = [];
  page.on('pageerror', (e) => erreurs.push(e.message));
  page.on('console', (m) => {
    // The development server's live-reload socket is refused by the browser: not the page's fault.
    if (m.type() === 'error' && !/WebSocket|\[vite\]/.test(m.text())) erreurs.push(m.text());
  });
  await page.route('**/essai-module.html', (r) => r.fulfill({ contentType: 'text/html; charset=utf-8', body: PAGE_VIDE }));
  await page.goto(`${serveur.url}essai-module.html`);
  // Scripts are sent as text: the test runner rewrites `import()` in the functions it compiles.
  await page.evaluate(`(async () => {
    localStorage.clear();
    const moteur = await import('/engine/index.ts');
    await new Promise((ok, ko) => {
      const r = indexedDB.deleteDatabase(moteur.NOM_BASE);
      r.onsuccess = () => ok();
      r.onerror = () => ko(r.error);
      r.onblocked = () => ok();
    });
  })()`);
  return { page, erreurs };
}

/**
 * The development server and one desktop-sized Chromium for the suite, and a
 * fresh page (empty database) before each test, handed to `recevoir`; each test
 * ends by checking that the page logged no error. Call inside `describe`.
 */
export function pageNeuveParTest(recevoir: (page: Page) => void): void {
  const suite = serveurEtChromium({ serveur: demarrerServeurDev, chromium: { viewport: { width: 1280, height: 800 } } });
  let page: Page | undefined;
  beforeEach(async () => {
    await page?.close();
    const nouvelle = await nouvellePage(suite.navigateur, suite.serveur);
    page = nouvelle.page;
    recevoir(page);
    return () => expect(nouvelle.erreurs).toEqual([]);
  });
}

/** Seeds the catalogue's examples, then the given records (table → values), through the real record engine. */
export async function semer(page: Page, options: { exemples?: boolean; fiches?: Record<string, Record<string, unknown>[]>; formation?: boolean } = {}) {
  await page.evaluate(`(async (o) => {
    const moteur = await import('/engine/index.ts');
    const store = await moteur.ouvrirRecordStore();
    if (o.exemples) await store.genererExemples('essai');
    for (const [table, fiches] of Object.entries(o.fiches ?? {})) {
      for (const f of fiches) await store.enregistrerFiche(table, f, 'essai', Boolean(o.formation));
    }
    store.fermer();
  })(${JSON.stringify(options)})`);
}

export async function monter(page: Page, options: OptionsMontage) {
  await page.evaluate(`(async (o) => {
    const m = await import('/ui/module/monterPourEssai.tsx');
    window.essai = await m.monterEspace(o);
  })(${JSON.stringify(options)})`);
  await page.locator('.talmeo-espace-module').waitFor();
}

/** The shell's back request, as the stand-in shell routes it. */
export function retour(page: Page): Promise<boolean> {
  return page.evaluate(() => (window as unknown as { essai: { retour(): boolean } }).essai.retour());
}

/** Texts of the body rows (visible cells), one array per row. */
export function lignes(page: Page): Promise<string[][]> {
  return page.$$eval('.talmeo-table tbody tr:not(.talmeo-espaceur)', (trs) =>
    trs.map((tr) => [...tr.querySelectorAll('td')].map((td) => (td.textContent ?? '').trim())),
  );
}

/** Turns on the owner's option by which sales take their boxes from the stock. */
export async function activerStockSuitVentes(page: Page) {
  await page.evaluate(`(async () => {
    const moteur = await import('/engine/index.ts');
    const store = await moteur.ouvrirRecordStore();
    await store.reglerVentesDeduisentStock(true, 'essai');
    store.fermer();
  })()`);
}
