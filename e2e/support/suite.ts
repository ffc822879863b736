/**
 * The set-up most browser suites share: one local server for the whole suite
 * and Chromium, both closed after the suite. Call inside `describe`; the
 * returned object is filled before the first test runs.
 */
import { afterAll, afterEach, beforeAll, beforeEach } from 'vitest';
import { lancerChromium, type Navigateur } from './navigateur';
import type { Serveur } from './serveurs';

export interface OptionsSuite {
  /** Starts the suite's server (`servirDist`, `demarrerServeurDev`, …). */
  serveur: () => Promise<Serveur>;
  /** Chromium's options; `false` when the suite launches its own browsers. */
  chromium?: Parameters<typeof lancerChromium>[0] | false;
  /** A fresh Chromium (fresh profile) for every test instead of one for the suite. */
  chromiumParTest?: boolean;
  /** The set-up's deadline, when it is longer than the configuration's. */
  delai?: number;
}

export interface Suite {
  serveur: Serveur;
  navigateur: Navigateur;
}

export function serveurEtChromium(options: OptionsSuite): Suite {
  const suite = {} as Suite;
  const chromium = options.chromium === false ? null : (options.chromium ?? {});
  const lancer = async () => {
    if (chromium) suite.navigateur = await lancerChromium(chromium);
  };
  beforeAll(async () => {
    suite.serveur = await options.serveur();
    if (!options.chromiumParTest) await lancer();
  }, options.delai);
  if (options.chromiumParTest) {
    beforeEach(lancer);
    afterEach(async () => {
      await suite.navigateur?.fermer();
    });
  }
  afterAll(async () => {
    if (!options.chromiumParTest) await suite.navigateur?.fermer();
    await suite.serveur?.fermer();
  });
  return suite;
}
