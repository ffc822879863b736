/** A stand-in desktop host for pages run in Chromium: it records the files it is asked to write. */
import type { Page } from 'playwright-core';

/**
 * Installs the host's command bridge in the page: every command is recorded
 * (read them with `appelsHote`) and answered with the file's path in the
 * documents folder.
 */
export async function installerHoteEnregistreur(page: Page): Promise<void> {
  await page.evaluate(() => {
    const w = window as unknown as Record<string, unknown>;
    const appels: unknown[][] = [];
    w.appelsHote = appels;
    w.__TALMEO__ = {
      core: {
        invoke: async (commande: string, args: Record<string, unknown>) => {
          appels.push([commande, args]);
          return `/home/pharma/Documents/TALMEO Verolan/${String(args.nomFichier)}`;
        },
      },
    };
  });
}

/** The commands the stand-in host received, in order: [command, arguments]. */
export function appelsHote(page: Page): Promise<[string, Record<string, unknown>][]> {
  return page.evaluate(() => (window as unknown as { appelsHote: [string, Record<string, unknown>][] }).appelsHote);
}
