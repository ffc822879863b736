// Reads of a whole module table for lists that must show something at once:
// the newest records through the creation-date index, then every record in
// slices, so that the page paints between slices instead of freezing while
// tens of thousands of records are turned into objects in one go.

import type { Base } from './base';
import type { Fiche } from './types';

/** Index of the module tables on the creation time (ISO 8601 text, so ordered as time). */
export const INDEX_CREATION = 'cree_le';

/**
 * The most recently created records of `table` whose training flag equals
 * `formation`, newest first, at most `nombre`. Walks the creation-date index
 * backwards and looks at no more than `examen` records, so that a mode with
 * few records of its own among many others ends early with what it found.
 */
export async function lireFichesRecentesDans(
  db: Base,
  table: string,
  nombre: number,
  formation: boolean,
  examen: number,
): Promise<Fiche[]> {
  const trouvees: Fiche[] = [];
  if (nombre <= 0) return trouvees;
  const tx = db.transaction(table, 'readonly');
  let curseur = await tx.store.index(INDEX_CREATION).openCursor(null, 'prev');
  let vues = 0;
  while (curseur && trouvees.length < nombre && vues < examen) {
    const fiche = curseur.value as Fiche;
    if ((fiche.est_formation === true) === formation) trouvees.push(fiche);
    vues += 1;
    curseur = await curseur.continue();
  }
  await tx.done;
  return trouvees;
}

/**
 * Every record of `table` in primary key order, read within one transaction
 * (one consistent state): the keys first, then one request per slice of
 * `taille` records, all queued at once. Each slice arrives as its own task,
 * and `surTranche` is told how many records have been read so far.
 */
export async function lireTableParTranchesDans(
  db: Base,
  table: string,
  taille: number,
  surTranche?: (lues: number, total: number) => void,
): Promise<Fiche[]> {
  const tx = db.transaction(table, 'readonly');
  const cles = await tx.store.getAllKeys();
  const pas = Math.max(1, Math.floor(taille));
  const demandes: Promise<unknown[]>[] = [];
  for (let debut = 0; debut < cles.length; debut += pas) {
    const fin = debut + pas;
    const plage =
      fin < cles.length ? IDBKeyRange.bound(cles[debut], cles[fin], false, true) : IDBKeyRange.lowerBound(cles[debut]);
    demandes.push(tx.store.getAll(plage));
  }
  const toutes: Fiche[] = [];
  for (const demande of demandes) {
    const tranche = (await demande) as Fiche[];
    for (const f of tranche) toutes.push(f);
    surTranche?.(toutes.length, cles.length);
  }
  await tx.done;
  return toutes;
}
