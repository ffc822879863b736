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

