/**
 * Screenshots for a person to look at (layouts at 360, 800 and 1280 px, both
 * themes). They check nothing, so they are taken only when TALMEO_CAPTURES is
 * set, into /tmp/captures-<suite>/.
 */
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import type { Page } from 'playwright-core';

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
