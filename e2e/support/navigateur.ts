/** Launches Debian's Chromium through playwright-core with a fresh, persistent profile. */
import { chromium, type BrowserContext } from 'playwright-core';
import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { DELAI_ECRAN } from './delais';

export const DRAPEAUX_CHROMIUM = [
  '--no-sandbox',
  '--disable-gpu',
  '--disable-quic',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
];

export function cheminChromium(): string {
  return existsSync('/usr/lib/chromium/chromium') ? '/usr/lib/chromium/chromium' : '/usr/bin/chromium';
}

export interface Navigateur {
  contexte: BrowserContext;
  profil: string;
  fermer(): Promise<void>;
}

export async function lancerChromium(
  options: { args?: string[]; viewport?: { width: number; height: number }; profil?: string } = {},
): Promise<Navigateur> {
  const profil = options.profil ?? mkdtempSync(join(tmpdir(), 'talmeo-chromium-'));
  const contexte = await chromium.launchPersistentContext(profil, {
    executablePath: cheminChromium(),
    headless: true,
    args: [...DRAPEAUX_CHROMIUM, ...(options.args ?? [])],
    viewport: options.viewport ?? { width: 1280, height: 800 },
    locale: 'fr-FR',
    // Screenshots for review are taken without transitions, so a theme change is
    // photographed finished rather than half-way.
    reducedMotion: process.env.TALMEO_CAPTURES ? 'reduce' : 'no-preference',
  });
  contexte.setDefaultTimeout(DELAI_ECRAN);
  return {
    contexte,
    profil,
    async fermer() {
      await contexte.close();
      if (!options.profil) rmSync(profil, { recursive: true, force: true });
    },
  };
}
