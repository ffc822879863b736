// What a box scanned in a module's workspace does: in the stock, open the
// lot's sheet or a new lot filled from the code; in the sales, the lot the
// box is sold from (see panierVente.ts for the form's changes). Pure decision, the
// workspace carries it out.

import {
  codePerime,
  lireCodeBarres,
  lotDuCode,
  lotPourVente,
  MESSAGE_LOT_PERIME,
  type CodeLu,
  type Fiche,
  type Valeur,
} from '../../engine';
import { libelleDisposition, type DispositionLecteur } from '../../preferences/lecteur';
import { traduireTouches, type ToucheLue } from '../commun/detecteurScan';

export const MESSAGE_AUCUN_LOT = 'Aucun lot vendable en stock pour ce code.';

export type ActionScan =
  | { type: 'message'; texte: string; erreur: boolean }
  | { type: 'ouvrirLot'; lot: Fiche; perime: boolean }
  | { type: 'nouveauLot'; valeurs: Record<string, Valeur>; perime: boolean }
  /** `numeroLot`: the lot read from the box when the stock knows it (the box sold comes from it), else "". */
  | { type: 'vente'; lot: Fiche; numeroLot: string };

/** The code written in a new stock line: the CIP13 / GTIN-13 when the GTIN has one, else the GTIN-14. */
export function codeProduitDe(code: CodeLu): string {
  return code.gtin.startsWith('0') ? code.gtin.slice(1) : code.gtin;
}

export interface ContexteScan {
  table: string;
  /** Stock lines visible in this mode (training or real). */
  lots: readonly Fiche[];
  aujourdhui?: Date;
  /** The layout the scanner is set to on this device. */
  disposition?: DispositionLecteur;
}

/** A scanned burst: its text, and its keys when known (to tell why it does not read). */
export interface Rafale {
  texte: string;
  touches?: readonly ToucheLue[];
  verrMaj?: boolean;
}

export const MESSAGE_VERR_MAJ = 'Code-barres illisible : la touche Verr. Maj est activée. Désactivez-la puis scannez de nouveau.';

export function messageAutreDisposition(d: DispositionLecteur): string {
  const nom = libelleDisposition(d);
  return `Code-barres illisible : le lecteur semble réglé en ${nom}. Choisissez « ${nom} » dans Paramètres, Comptoir, ou réglez le lecteur.`;
}

/**
 * Why a burst that does not read would read otherwise: the scanner set to
 * the other layout, or a scanner following Caps Lock. Null when neither
 * reading works either.
 */
export function diagnosticIllisible(rafale: Rafale, disposition: DispositionLecteur, aujourdhui?: Date): string | null {
  if (!rafale.touches || rafale.touches.length === 0) return null;
  const lit = (d: DispositionLecteur, inverser: boolean) => lireCodeBarres(traduireTouches(rafale.touches ?? [], d, inverser), aujourdhui).ok;
  const autre: DispositionLecteur = disposition === 'qwerty-us' ? 'azerty-fr' : 'qwerty-us';
  // With Caps Lock on, a scanner that follows it is the likelier cause.
  if (rafale.verrMaj && lit(disposition, true)) return MESSAGE_VERR_MAJ;
  if (lit(autre, false)) return messageAutreDisposition(autre);
  if (rafale.verrMaj && lit(autre, true)) return MESSAGE_VERR_MAJ;
  return null;
}

export function actionScan(scan: string | Rafale, c: ContexteScan): ActionScan | null {
  if (c.table !== 'stock_medicaments' && c.table !== 'ventes_comptoir') return null;
  const rafale = typeof scan === 'string' ? { texte: scan } : scan;
  const lecture = lireCodeBarres(rafale.texte, c.aujourdhui);
  if (!lecture.ok) {
    const pourquoi = diagnosticIllisible(rafale, c.disposition ?? 'qwerty-us', c.aujourdhui);
    return { type: 'message', texte: pourquoi ?? lecture.message, erreur: true };
  }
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
  const exact = lotDuCode(c.lots, code);
  const lot = exact ?? lotPourVente(c.lots, code, c.aujourdhui);
  if (!lot) return { type: 'message', texte: MESSAGE_AUCUN_LOT, erreur: true };
  return { type: 'vente', lot, numeroLot: exact ? String(exact.numero_lot ?? '') : '' };
}
