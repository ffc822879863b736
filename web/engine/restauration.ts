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
      store.clear();
      await lancerRequetesBrutes(rangees, (ligne) => store.put(ligne));
      lignes += rangees.length;
    }
    if (structure) await tx.objectStore('parametres').put({ cle: cleStructure, valeur: structure });
    await ajouterJournalDans(tx, contexte, utilisateur, 'RESTAURATION_SAUVEGARDE', 'base_locale', `tables=${presents.length};lignes=${lignes}`);
  });
  return { tables: presents.length, lignes, structure };
}
