// The list of the lots to pull from the shelves or to sell first: expired
// lots, then the lots that expire within 90 days, with their stock value and
// the total at risk. An A4 landscape list through the document composer.

import { dateDuJour, formaterMontant, num, type LotARetirer } from '../engine';
import type { DocumentDescription, StructureDocument } from './types';

export const TITRE_LOTS_A_RETIRER = 'Lots à retirer / à écouler';

const ENTETES = [
  'Code CIP / Réf.',
  'Médicament & Dosage',
  'N° de lot',
  'Date péremption',
  'Échéance',
  'Rayon / Tiroir',
  'Quantité boîtes',
  'Prix vente TTC',
  'Valeur stock',
];

function texte(valeur: unknown): string {
  return valeur === undefined || valeur === null ? '' : String(valeur).trim();
}

/** "Périmé depuis 3 j", "Périme aujourd'hui", "Dans 25 j". */
export function texteEcheance(jours: number): string {
  if (jours < 0) return `Périmé depuis ${-jours} j`;
  if (jours === 0) return "Périme aujourd'hui";
  return `Dans ${jours} j`;
}

export function decrireLotsARetirer(
  lots: readonly LotARetirer[],
  contexte: { structure: StructureDocument; devise: string; date?: string },
): DocumentDescription {
  let quantite = 0;
  let valeur = 0;
  const lignes = lots.map(({ fiche, jours }) => {
    quantite += num(fiche.quantite_stock);
    valeur += num(fiche.valeur_stock);
    return [
      texte(fiche.code_produit),
      texte(fiche.designation_med),
      texte(fiche.numero_lot),
      texte(fiche.date_peremption),
      texteEcheance(jours),
      texte(fiche.emplacement_rayon),
      String(num(fiche.quantite_stock)),
      formaterMontant(num(fiche.prix_unitaire), contexte.devise),
      formaterMontant(num(fiche.valeur_stock), contexte.devise),
    ];
  });
  return {
    titre: TITRE_LOTS_A_RETIRER,
    dateDocument: contexte.date ?? dateDuJour(),
    structure: contexte.structure,
    entetes: ENTETES,
    lignes,
    ligneTotaux: lots.length > 0 ? [`TOTAL (${lots.length})`, '', '', '', '', '', String(quantite), '', formaterMontant(valeur, contexte.devise)] : undefined,
    alignements: ['left', 'left', 'left', 'center', 'left', 'left', 'right', 'right', 'right'],
    largeursColonnes: ['11%', '21%', '11%', '9%', '12%', '12%', '7%', '8%', '9%'],
    densiteTableau: 'normal',
    signable: true,
    orientation: 'landscape',
  };
}
