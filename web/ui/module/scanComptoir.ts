// What a box scanned in a module's workspace does: in the stock, open the
// lot's sheet or a new lot filled from the code; in the sales, fill the
// sale's product, price and quantity from the lot to sell. Pure decision, the
// workspace carries it out.

import {
  codePerime,
  lireCodeBarres,
  lotDuCode,
  lotPourVente,
  MESSAGE_LOT_PERIME,
  num,
  type CodeLu,
  type Fiche,
  type Valeur,
} from '../../engine';

export const MESSAGE_AUCUN_LOT = 'Aucun lot vendable en stock pour ce code.';

export type ActionScan =
  | { type: 'message'; texte: string; erreur: boolean }
  | { type: 'ouvrirLot'; lot: Fiche; perime: boolean }
  | { type: 'nouveauLot'; valeurs: Record<string, Valeur>; perime: boolean }
  | { type: 'vente'; lot: Fiche };

function cle(v: unknown): string {
  return v === undefined || v === null ? '' : String(v).replace(/\s+/g, '').toLocaleUpperCase('fr');
}

/** The code written in a new stock line: the CIP13 / GTIN-13 when the GTIN has one, else the GTIN-14. */
export function codeProduitDe(code: CodeLu): string {
  return code.gtin.startsWith('0') ? code.gtin.slice(1) : code.gtin;
}

export interface ContexteScan {
  table: string;
  /** Stock lines visible in this mode (training or real). */
  lots: readonly Fiche[];
  aujourdhui?: Date;
}

export function actionScan(texte: string, c: ContexteScan): ActionScan | null {
  if (c.table !== 'stock_medicaments' && c.table !== 'ventes_comptoir') return null;
  const lecture = lireCodeBarres(texte);
  if (!lecture.ok) return { type: 'message', texte: lecture.message, erreur: true };
  const code = lecture.code;
  const perime = codePerime(code, c.aujourdhui);
  if (c.table === 'stock_medicaments') {
    const lot = lotDuCode(c.lots, code) ?? (code.lot === null ? lotPourVente(c.lots, code, c.aujourdhui) : null);
    if (lot) return { type: 'ouvrirLot', lot, perime };
    const valeurs: Record<string, Valeur> = { code_produit: codeProduitDe(code) };
    if (code.lot !== null) valeurs.numero_lot = code.lot;
    if (code.peremption !== null) valeurs.date_peremption = code.peremption;
    return { type: 'nouveauLot', valeurs, perime };
  }
  if (perime) return { type: 'message', texte: MESSAGE_LOT_PERIME, erreur: true };
  const lot = lotPourVente(c.lots, code, c.aujourdhui);
  if (!lot) return { type: 'message', texte: MESSAGE_AUCUN_LOT, erreur: true };
  return { type: 'vente', lot };
}

/**
 * The sale form's changes for a scanned box, from the form's latest values:
 * the same product again adds one box; another product replaces code, price
 * and quantity.
 */
export function valeursScanVente(formulaire: Readonly<Record<string, Valeur | undefined>>, lot: Fiche): Record<string, Valeur> {
  if (cle(formulaire.code_produit) !== '' && cle(formulaire.code_produit) === cle(lot.code_produit)) {
    return { quantite: Math.max(0, Math.floor(num(formulaire.quantite))) + 1 };
  }
  return { code_produit: String(lot.code_produit ?? ''), prix_unitaire: num(lot.prix_unitaire), quantite: 1 };
}
