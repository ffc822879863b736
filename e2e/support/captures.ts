/**
 * Screenshots for a person to look at (layouts at 360, 800 and 1280 px, both
 * themes). They check nothing, so they are taken only when TALMEO_CAPTURES is
 * set, into /tmp/captures-<suite>/.
 */
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { it } from 'vitest';
import { lancerChromium, type Navigateur } from './navigateur';
import { servirDist, type Serveur } from './serveurs';
import { serveurEtChromium } from './suite';

export const CAPTURES_DEMANDEES = Boolean(process.env.TALMEO_CAPTURES);

/** The folder of a suite's screenshots, created when missing. */
export function dossierCaptures(suite: string): string {
  const dossier = `/tmp/captures-${suite}`;
  mkdirSync(dossier, { recursive: true });
  return dossier;
}

/** Writes `<nom>.png` of the page into the suite's folder, when screenshots are asked for. */
export async function capturerPage(page: Page, suite: string, nom: string, options: { fullPage?: boolean } = {}): Promise<void> {
  if (!CAPTURES_DEMANDEES) return;
  await page.screenshot({ path: join(dossierCaptures(suite), `${nom}.png`), ...options });
}

export interface Taille {
  nom: string;
  width: number;
  height: number;
}

export const TELEPHONE: Taille = { nom: 'telephone', width: 360, height: 740 };
export const TABLETTE: Taille = { nom: 'tablette', width: 800, height: 1000 };
export const BUREAU: Taille = { nom: 'bureau', width: 1280, height: 800 };
/** Phone, tablet and desktop. */
export const TAILLES: Taille[] = [TELEPHONE, TABLETTE, BUREAU];

export interface EssaiParTaille {
  taille: Taille;
  /** A fresh Chromium (fresh profile) at the size, closed after the test. */
  navigateur: Navigateur;
  /** The built application, served for the whole suite. */
  serveur: Serveur;
}

/**
 * One test per size, named after it: the built application is served for the
 * suite and each test runs `corps` in its own Chromium at that size. Call
 * inside `describe`.
 */
export function unTestParTaille(
  tailles: Taille[],
  corps: (essai: EssaiParTaille) => Promise<void>,
  options: { args?: string[] } = {},
): void {
  const suite = serveurEtChromium({ serveur: servirDist, chromium: false });
  for (const taille of tailles) {
    it(`${taille.nom} ${taille.width}×${taille.height}`, async () => {
      const navigateur = await lancerChromium({ ...options, viewport: { width: taille.width, height: taille.height } });
      try {
        await corps({ taille, navigateur, serveur: suite.serveur });
      } finally {
        await navigateur.fermer();
      }
    });
  }
}
