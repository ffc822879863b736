// Example records of the catalogue: seeding and erasing. These are
// sequences of independent writes (one transaction per record or per table);
// the caller appends the journal entry.

import { enTransaction, type Base } from './base';
import { calculerChamps } from './calculs';
import { catalogue } from './catalogue';
import type { Fiche } from './types';

/** Id of the n-th example (from 1) of a module, as ex-module1-1. */
export function idExemple(moduleId: string, n: number): string {
  return `ex-${moduleId}-${n}`;
}

/**
 * Writes every example whose id does not exist yet, with its computed fields,
 * version 1 and the example flag. Returns the number of records created.
 */
export async function genererExemplesDans(db: Base, maintenant: string): Promise<number> {
  let crees = 0;
  for (const module of catalogue) {
    for (const [i, exemple] of module.exemples.entries()) {
      const id = idExemple(module.id, i + 1);
      const fiche = {
        ...calculerChamps(module, exemple),
        id,
        op_uuid: `op-${id}`,
        version_enregistrement: 1,
        cree_le: maintenant,
        modifie_le: maintenant,
        est_exemple: true,
        est_formation: false,
      };
      const creee = await enTransaction(db, [module.table], async (tx) => {
        const store = tx.objectStore(module.table);
        if ((await store.getKey(id)) !== undefined) return false;
        await store.add(fiche);
        return true;
      });
      if (creee) crees += 1;
    }
  }
  return crees;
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
