// The pharmacy's module catalogue: the one place that knows which modules
// exist. Its order is meaningful (dashboard tiles, menus, counts, training).

import { moduleCaisse } from './modules/caissePharmacie';
import { moduleCommandes } from './modules/commandesGrossistes';
import { modulePatients } from './modules/suiviPatients';
import { moduleStock } from './modules/stockMedicaments';
import { moduleVentes } from './modules/ventesComptoir';
import type { ModuleDefinition } from './types';

export { moduleCaisse, moduleCommandes, modulePatients, moduleStock, moduleVentes };

/** The five modules, in catalogue order. */
export const catalogue: readonly ModuleDefinition[] = Object.freeze([
  moduleStock,
  moduleVentes,
  moduleCommandes,
  modulePatients,
  moduleCaisse,
]);

/** Names of the module tables, in catalogue order. */
export const tablesModules: readonly string[] = Object.freeze(catalogue.map((m) => m.table));

/** The module with this `id`, if any. */
export function moduleParId(id: string): ModuleDefinition | undefined {
  return catalogue.find((m) => m.id === id);
}

/** The module whose records live in this table, if any. */
export function moduleParTable(table: string): ModuleDefinition | undefined {
  return catalogue.find((m) => m.table === table);
}

/** True when `table` is one of the catalogue's module tables. */
export function estTableModule(table: unknown): table is string {
  return typeof table === 'string' && tablesModules.includes(table);
}

/**
 * Indexed keys of a module table after its primary key `id`: `cree_le`,
 * `est_exemple`, `est_formation`, then the first four list columns, without
 * empty entries or later repetitions.
 */
export function clesIndexees(module: ModuleDefinition): string[] {
  const sequence = ['id', 'cree_le', 'est_exemple', 'est_formation', ...module.colonnes.slice(0, 4)];
  const vues = new Set<string>();
  const cles: string[] = [];
  for (const cle of sequence) {
    if (!cle || vues.has(cle)) continue;
    vues.add(cle);
    cles.push(cle);
  }
  return cles.slice(1);
}
