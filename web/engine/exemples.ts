// Example records of the catalogue: their ids and their erasing (one
// transaction per table; the caller appends the journal entry). Seeding goes
// through the store's write command.

import { enTransaction, type Base } from './base';
import { catalogue } from './catalogue';
import type { Fiche } from './types';

/** Id of the n-th example (from 1) of a module, as ex-module1-1. */
export function idExemple(moduleId: string, n: number): string {
  return `ex-${moduleId}-${n}`;
}

/** Deletes every record whose `est_exemple` is exactly true; returns how many. */
export async function effacerExemplesDans(db: Base): Promise<number> {
  let effaces = 0;
  for (const module of catalogue) {
    effaces += await enTransaction(db, [module.table], async (tx) => {
      let n = 0;
      let curseur = await tx.objectStore(module.table).openCursor();
      while (curseur) {
        if ((curseur.value as Fiche).est_exemple === true) {
          await curseur.delete();
          n += 1;
        }
        curseur = await curseur.continue();
      }
      return n;
    });
  }
  return effaces;
}
