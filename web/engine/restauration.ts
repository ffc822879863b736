// Replacing module tables with the rows of a decrypted export document.
// Each table is cleared and refilled in one transaction of its own, so a
// failure leaves every table either as it was or fully replaced.

import { enTransaction, lancerRequetes, type Base } from './base';
import { catalogue } from './catalogue';

export function estObjet(valeur: unknown): valeur is Record<string, unknown> {
  return typeof valeur === 'object' && valeur !== null && !Array.isArray(valeur);
}

/**
 * Replaces, in catalogue order, each module table present as a list in the
 * document with its rows, unchanged. Returns the counts of tables and rows.
 */
export async function restaurerModulesDans(
  db: Base,
  document: Record<string, unknown>,
): Promise<{ tables: number; lignes: number }> {
  let tables = 0;
  let lignes = 0;
  for (const module of catalogue) {
    const rangees = document[module.table];
    if (!Array.isArray(rangees)) continue;
    await enTransaction(db, [module.table], async (tx) => {
      const store = tx.objectStore(module.table);
      await store.clear();
      await lancerRequetes(rangees, (ligne) => store.put(ligne));
    });
    tables += 1;
    lignes += rangees.length;
  }
  return { tables, lignes };
}
