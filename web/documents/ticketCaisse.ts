// The till receipt of one sale, for the narrow thermal printer beside the
// counter (80 mm paper, or 58 mm): one column, as tall as its content. The
// receipt is described once (`decrireTicket`) and drawn as a PDF and as a
// printable page from that description.

import type { Content, TDocumentDefinitions } from 'pdfmake/interfaces';
import { cleCodeProduit, estVenteAnnulee, formaterMontant, num, type Fiche } from '../engine';
import type { ResultatAction } from '../bridge/hostBridge';
import { enregistrerDefinition, type ResultatExport } from './generateurPdf';
import { echapperHtml, imprimerPage, type PageAImprimer } from './impression';
import type { StructureDocument } from './types';

export const TITRE_TICKET = 'Ticket de caisse (80 mm)';
export const TITRE_TICKET_58 = 'Ticket de caisse (58 mm)';
export const MERCI_TICKET = 'Merci de votre confiance. Prompt rétablissement !';

export type LargeurTicket = 80 | 58;

const MM_EN_POINTS = 72 / 25.4;
/** Unprintable edge of thermal printers, each side. */
const MARGE_MM = 3;

/** One line of the receipt: a text, or a label with its value at the right. */
export type LigneTicket =
  | { type: 'texte'; texte: string; gras?: boolean; centre?: boolean; petit?: boolean }
  | { type: 'valeur'; libelle: string; valeur: string; gras?: boolean }
  | { type: 'separateur' };

export interface TicketCaisse {
  largeur: LargeurTicket;
  titre: string;
  /** Name under which the file is saved. */
  nomFichier: string;
  lignes: LigneTicket[];
}

export interface ContexteTicket {
  structure: StructureDocument;
  devise?: string;
  largeur?: LargeurTicket;
  /** A reprint: the receipt says "DUPLICATA". */
  duplicata?: boolean;
}

export const MENTION_DUPLICATA = 'DUPLICATA';
export const MENTION_ANNULEE = 'ANNULÉE';
export const MENTION_FORMATION = 'FORMATION';

function texte(v: unknown): string {
  return v === undefined || v === null ? '' : String(v).trim();
}

/** Local time "HH:MM" of an ISO time, or "" when unreadable. */
function heureDe(iso: unknown): string {
  const d = new Date(texte(iso));
  if (Number.isNaN(d.getTime())) return '';
  return `${String(d.getHours()).padStart(2, '0')}:${String(d.getMinutes()).padStart(2, '0')}`;
}

/** The name of the medicine sold: the stock line of its code, else the code itself. */
export function nomMedicament(vente: Fiche, lots: readonly Fiche[]): string {
  const code = texte(vente.code_produit);
  const cle = cleCodeProduit(code);
  const lot = lots.find((f) => f.est_formation === vente.est_formation && cleCodeProduit(f.code_produit) === cle);
  return texte(lot?.designation_med) || code;
}

/**
 * The receipt of a ticket: its lines (records of the sales module sharing
 * the ticket number; one sale alone is a ticket of one line). `lots` are the
 * stock lines, to name the medicines.
 */
export function decrireTicket(ventes: Fiche | readonly Fiche[], lots: readonly Fiche[], contexte: ContexteTicket): TicketCaisse {
  const lignesVente: readonly Fiche[] = Array.isArray(ventes) ? ventes : [ventes as Fiche];
  const vente = lignesVente[0];
  const largeur: LargeurTicket = contexte.largeur === 58 ? 58 : 80;
  const devise = contexte.devise ?? 'FCFA';
  const argent = (v: unknown) => formaterMontant(num(v), devise);
  const s = contexte.structure;
  const numero = texte(vente.numero_vente);
  const total = lignesVente.reduce((t, l) => t + Math.max(0, num(l.quantite) * num(l.prix_unitaire)), 0);
  const encaisse = lignesVente.reduce((t, l) => t + num(l.montant_verse), 0);
  const reste = Math.max(0, total - encaisse);
  const annulee = lignesVente.every((l) => estVenteAnnulee(l.statut));
  const heure = texte(vente.heure_vente) || heureDe(vente.cree_le);
  const mentions: LigneTicket[] = [];
  if (vente.est_formation === true) mentions.push({ type: 'texte', texte: MENTION_FORMATION, gras: true, centre: true });
  if (contexte.duplicata) mentions.push({ type: 'texte', texte: MENTION_DUPLICATA, gras: true, centre: true });
  if (annulee) mentions.push({ type: 'texte', texte: MENTION_ANNULEE, gras: true, centre: true });
  const lignes: LigneTicket[] = [
    { type: 'texte', texte: texte(s.nomOrganisme), gras: true, centre: true },
    ...texte(s.mentionsDroite)
      .split(/\r?\n/)
      .map((t) => t.trim())
      .filter(Boolean)
      .map((t): LigneTicket => ({ type: 'texte', texte: t, centre: true, petit: true })),
    ...mentions,
    { type: 'separateur' },
    { type: 'valeur', libelle: 'Ticket N°', valeur: numero },
    { type: 'valeur', libelle: 'Date', valeur: [texte(vente.date_vente), heure].filter(Boolean).join(' ') },
  ];
  const caissier = texte(vente.caissier);
  if (caissier) lignes.push({ type: 'valeur', libelle: 'Caissier', valeur: caissier });
  const client = texte(vente.nom_client);
  if (client) lignes.push({ type: 'valeur', libelle: 'Patient / Client', valeur: client });
  lignes.push({ type: 'separateur' });
  for (const l of lignesVente) {
    const quantite = num(l.quantite);
    lignes.push({ type: 'texte', texte: nomMedicament(l, lots), gras: true });
    const lot = texte(l.numero_lot);
    if (lot) lignes.push({ type: 'texte', texte: `Lot ${lot}`, petit: true });
    lignes.push({ type: 'valeur', libelle: `${quantite} × ${argent(l.prix_unitaire)}`, valeur: argent(Math.max(0, quantite * num(l.prix_unitaire))) });
  }
  lignes.push(
    { type: 'separateur' },
    { type: 'valeur', libelle: 'Total TTC', valeur: argent(total), gras: true },
    { type: 'valeur', libelle: 'Encaissé client', valeur: argent(encaisse) },
    { type: 'valeur', libelle: 'Part mutuelle / dû', valeur: argent(reste) },
  );
  const mode = texte(vente.mode_paiement);
  if (mode) lignes.push({ type: 'valeur', libelle: 'Mode de paiement', valeur: mode });
  const recu = vente.montant_recu;
  if (mode === 'Espèces' && recu !== undefined && recu !== null && recu !== '') {
    lignes.push({ type: 'valeur', libelle: 'Montant reçu', valeur: argent(recu) }, { type: 'valeur', libelle: 'Rendu', valeur: argent(num(recu) - encaisse), gras: true });
  }
  lignes.push({ type: 'valeur', libelle: 'Statut vente', valeur: texte(vente.statut) });
  const conseil = lignesVente.map((l) => texte(l.observations)).find((t) => t !== '') ?? '';
  if (conseil) {
    lignes.push({ type: 'separateur' }, { type: 'texte', texte: 'Conseil pharmacien & posologie', gras: true, petit: true });
    for (const t of conseil.split(/\r?\n/).filter((x) => x.trim() !== '')) lignes.push({ type: 'texte', texte: t.trim(), petit: true });
  }
  if (mentions.length > 0) lignes.push({ type: 'separateur' }, ...mentions);
  lignes.push({ type: 'separateur' }, { type: 'texte', texte: MERCI_TICKET, centre: true });
  return {
    largeur,
    titre: largeur === 58 ? TITRE_TICKET_58 : TITRE_TICKET,
    nomFichier: `ticket-${numero.replace(/[^A-Za-z0-9_-]+/g, '_') || 'vente'}${contexte.duplicata ? '-duplicata' : ''}.pdf`,
    lignes,
  };
}

/** Page width of the receipt in points. */
export function largeurPoints(largeur: LargeurTicket): number {
  return largeur * MM_EN_POINTS;
}

/** The receipt as a PDF definition: paper width, height following the content. */
export function composerTicket(t: TicketCaisse): TDocumentDefinitions {
  const marge = MARGE_MM * MM_EN_POINTS;
  const utile = largeurPoints(t.largeur) - 2 * marge;
  const taille = t.largeur === 58 ? 7.5 : 8.5;
  const contenu: Content[] = t.lignes.map((l): Content => {
    if (l.type === 'separateur') {
      return { canvas: [{ type: 'line', x1: 0, y1: 0, x2: utile, y2: 0, lineWidth: 0.6, dash: { length: 2 } }], margin: [0, 3, 0, 3] };
    }
    if (l.type === 'valeur') {
      return {
        columns: [
          { text: l.libelle, width: '*' },
          { text: l.valeur, width: 'auto', alignment: 'right' },
        ],
        columnGap: 4,
        bold: l.gras === true,
        fontSize: l.gras ? taille + 1 : taille,
      };
    }
    return { text: l.texte, bold: l.gras === true, alignment: l.centre ? 'center' : 'left', fontSize: l.petit ? taille - 0.5 : l.gras && l.centre ? taille + 2 : taille };
  });
  return {
    info: { title: t.titre },
    pageSize: { width: largeurPoints(t.largeur), height: 'auto' },
    pageMargins: [marge, marge, marge, marge + 6],
    defaultStyle: { font: 'Roboto', fontSize: taille, lineHeight: 1.1, color: '#000000' },
    content: contenu,
  };
}

/** The receipt as a page for the print path: one column at the paper's width. */
export function pageTicket(t: TicketCaisse): PageAImprimer {
  const corps = t.lignes
    .map((l) => {
      if (l.type === 'separateur') return '<hr>';
      if (l.type === 'valeur') return `<div class="v${l.gras ? ' g' : ''}"><span>${echapperHtml(l.libelle)}</span><span>${echapperHtml(l.valeur)}</span></div>`;
      return `<div class="${[l.gras ? 'g' : '', l.centre ? 'c' : '', l.petit ? 'p' : ''].join(' ').trim()}">${echapperHtml(l.texte)}</div>`;
    })
    .join('');
  const taille = t.largeur === 58 ? 10 : 11.5;
  return {
    titre: t.titre,
    regleDePage: `@page{size:${t.largeur}mm auto;margin:${MARGE_MM}mm}`,
    margeMm: MARGE_MM,
    regles: (p) => `${p}{width:${t.largeur - 2 * MARGE_MM}mm;font-family:Arial,sans-serif;font-size:${taille}px;color:#000;background:#fff}
${p} .v{display:flex;justify-content:space-between;gap:6px}${p} .v span:last-child{text-align:right;white-space:nowrap}
${p} .g{font-weight:bold}${p} .c{text-align:center}${p} .p{font-size:${taille - 1}px}${p} hr{border:0;border-top:1px dashed #000;margin:4px 0}`,
    corps,
  };
}

/** Renders the receipt and saves it through the host (or as a download), opened afterwards. */
export async function exporterTicket(t: TicketCaisse): Promise<ResultatExport> {
  return enregistrerDefinition(composerTicket(t), t.nomFichier, true);
}

/** Prints the receipt through the print dialog, on a page of the paper's width. */
export async function imprimerTicket(t: TicketCaisse): Promise<ResultatAction> {
  return imprimerPage(pageTicket(t));
}
