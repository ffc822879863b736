// Record counts per module for the dashboard and the menus: the records of
// each module table that are not training records.

import { catalogue, type Fiche, type RecordStore } from '../../engine';

export async function compterModules(store: RecordStore): Promise<Record<string, number>> {
  const compteurs: Record<string, number> = {};
  for (const module of catalogue) {
    const fiches = await store.lireTable<Fiche>(module.table);
    compteurs[module.id] = fiches.filter((f) => f.est_formation !== true).length;
  }
  return compteurs;
}

/** Counts from the tables received by a collaborator device. */
export function compterTablesRecues(tables: Readonly<Record<string, readonly Fiche[]>>): Record<string, number> {
  const compteurs: Record<string, number> = {};
  for (const module of catalogue) {
    compteurs[module.id] = (tables[module.table] ?? []).filter((f) => f.est_formation !== true).length;
  }
  return compteurs;
}
