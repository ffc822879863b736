// Replacing module tables with the rows of a decrypted export document. The
// tables present, the profile and the journal entry are written in one
// transaction: a failure anywhere leaves the database exactly as it was, so
// the pharmacy never holds stock of one date beside a till of another.

import { unwrap } from 'idb';
import { enTransaction, lancerRequetesBrutes, type Base } from './base';
import { catalogue } from './catalogue';
import { ajouterJournalDans, type ContexteJournal } from './journal';
import { estObjet } from './objets';

export interface BilanRestauration {
  tables: number;
  lignes: number;
  structure: Record<string, unknown> | null;
}

/** A record's key (`id`) as a map key; null when it is not a text or a number. */
function cleMap(ligne: unknown): string | null {
  const id = estObjet(ligne) ? ligne.id : undefined;
  if (typeof id === 'string') return `t${id}`;
  if (typeof id === 'number' && Number.isFinite(id)) return `n${id}`;
  return null;
}

/** Same stored value: same keys in the same order, same primitives (Object.is), same nested values. */
export function memeValeurStockee(a: unknown, b: unknown): boolean {
  if (Object.is(a, b)) return true;
  if (typeof a !== 'object' || typeof b !== 'object' || a === null || b === null) return false;
  if (Array.isArray(a) !== Array.isArray(b)) return false;
  if (Object.getPrototypeOf(a) !== Object.getPrototypeOf(b)) return false;
  if (!Array.isArray(a) && Object.getPrototypeOf(a) !== Object.prototype) return false;
  const ka = Object.keys(a);
  const kb = Object.keys(b);
  if (ka.length !== kb.length) return false;
  for (let i = 0; i < ka.length; i++) {
    if (ka[i] !== kb[i]) return false;
    if (!memeValeurStockee((a as Record<string, unknown>)[ka[i]], (b as Record<string, unknown>)[kb[i]])) return false;
  }
  return true;
}

/**
 * What turns the table's records `actuelles` into exactly `rangees`: the rows
 * that differ from what the table holds under their key (in order, so that a
 * repeated key ends with its last row) and the keys that no row names. Null
 * when a key is neither a text nor a number: the table is then replaced whole.
 */
function ecartsTable(actuelles: readonly unknown[], rangees: readonly unknown[]): { aEcrire: unknown[]; aSupprimer: (string | number)[] } | null {
  const tenues = new Map<string, unknown>();
  for (const f of actuelles) {
    const cle = cleMap(f);
    if (cle === null) return null;
    tenues.set(cle, f);
  }
  const nommees = new Set<string>();
  const aEcrire: unknown[] = [];
  for (const ligne of rangees) {
    const cle = cleMap(ligne);
    if (cle === null) return null;
    nommees.add(cle);
    if (memeValeurStockee(tenues.get(cle), ligne)) continue;
    aEcrire.push(ligne);
    tenues.set(cle, ligne);
  }
  const aSupprimer: (string | number)[] = [];
  for (const f of actuelles) {
    if (!nommees.has(cleMap(f) as string)) aSupprimer.push((f as { id: string | number }).id);
  }
  return { aEcrire, aSupprimer };
}

/**
 * Replaces, in catalogue order, each module table present as a list in the
 * document with its rows, unchanged; stores the document's profile under
 * `cleStructure` when it has one; appends "RESTAURATION_SAUVEGARDE". All of
 * it commits together or not at all.
 */
export async function restaurerDans(
  db: Base,
  document: Record<string, unknown>,
  contexte: ContexteJournal,
  utilisateur: string,
  cleStructure: string,
): Promise<BilanRestauration> {
  const presents = catalogue.filter((m) => Array.isArray(document[m.table]));
  const structure = estObjet(document.structure) ? document.structure : null;
  // The stock movements of sales describe the stock and sales being replaced:
  // they go with them, and the restored sales count as sold before stock
  // followed sales (a later change or deletion moves nothing back).
  const mouvements = presents.some((m) => m.table === 'stock_medicaments' || m.table === 'ventes_comptoir') && db.objectStoreNames.contains('mouvements_stock');
  const tablesTx = [...presents.map((m) => m.table), 'journal', ...(structure ? ['parametres'] : []), ...(mouvements ? ['mouvements_stock'] : [])];
  let lignes = 0;
  await enTransaction(db, tablesTx, async (tx) => {
    if (mouvements) await tx.objectStore('mouvements_stock').clear();
    for (const module of presents) {
      const rangees = document[module.table] as unknown[];
      const store = unwrap(tx.objectStore(module.table));
      const actuelles = (await tx.objectStore(module.table).getAll()) as unknown[];
      const ecarts = ecartsTable(actuelles, rangees);
      // Most of the table gone: emptying it at once is cheaper than deleting records one by one.
      if (ecarts && ecarts.aSupprimer.length <= actuelles.length / 2) {
        // Only what differs is written: a backup of data much like the
        // current one is restored for the cost of reading the table.
        for (const cle of ecarts.aSupprimer) store.delete(cle);
        await lancerRequetesBrutes(ecarts.aEcrire, (ligne) => store.put(ligne));
      } else {
        store.clear();
        await lancerRequetesBrutes(rangees, (ligne) => store.put(ligne));
      }
      lignes += rangees.length;
    }
    if (structure) await tx.objectStore('parametres').put({ cle: cleStructure, valeur: structure });
    await ajouterJournalDans(tx, contexte, utilisateur, 'RESTAURATION_SAUVEGARDE', 'base_locale', `tables=${presents.length};lignes=${lignes}`);
  });
  return { tables: presents.length, lignes, structure };
}
