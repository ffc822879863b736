// Till, night duty and treasury of the pharmacy.

import { codeAutomatique } from '../calculs';
import { dateDuJour } from '../dates';
import type { Valeurs } from '../types';
import { compterSi, definirModule, documentA4, num, sommeSi } from './definir';

/** An operation is an inflow when its direction contains "entr" (any case). */
function estEntree(f: Valeurs<'type_mouvement'>): boolean {
  return String(f.type_mouvement ?? '').toLowerCase().includes('entr');
}

const nonAnnulee = (f: Valeurs<'statut'>) => f.statut !== 'Annulée';

export const moduleCaisse = definirModule({
  id: 'module5',
  nom: 'Caisse officine, garde et trésorerie',
  nomCourt: 'Trésorerie',
  icone: 'banque',
  table: 'caisse_pharmacie',
  objetCentral: 'Opération caisse officine',
  champs: [
    { cle: 'reference_mvt', libelle: 'Réf. pièce', type: 'texte', obligatoire: true, court: true, auto: (m) => codeAutomatique('CAI', m) },
    { cle: 'date_mvt', libelle: 'Date opération', type: 'date', obligatoire: true, court: true, auto: (m) => dateDuJour(m) },
    { cle: 'code_produit', libelle: 'Réf. produit liée', type: 'reference', obligatoire: true, court: true, reference: 'stock_medicaments' },
    { cle: 'type_mouvement', libelle: 'Sens flux', type: 'select', obligatoire: true, court: true, options: ['Entrée', 'Sortie'] },
    {
      cle: 'rubrique_officine',
      libelle: 'Rubrique officine',
      type: 'select',
      obligatoire: true,
      court: true,
      options: [
        'Recette comptoir journée',
        'Recette garde / Nuit',
        'Remboursement mutuelle',
        'Règlement grossiste répartiteur',
        'Salaires préparateurs & équipe',
        'Loyer, Électricité & Froid',
        'Taxes, Ordre & Charges',
      ],
    },
    { cle: 'designation', libelle: 'Libellé précis', type: 'texte', obligatoire: true },
    {
      cle: 'mode_paiement',
      libelle: 'Mode règlement',
      type: 'select',
      obligatoire: true,
      court: true,
      options: ['Espèces', 'MTN Mobile Money', 'Airtel Money', 'Orange Money', 'Virement bancaire', 'Chèque'],
    },
    { cle: 'montant_mvt', libelle: 'Montant', type: 'montant', obligatoire: true, court: true },
    { cle: 'statut', libelle: 'Statut', type: 'statut', obligatoire: true, court: true, options: ['Clôturé', 'Encaissé', 'Payé', 'Validé'] },
    { cle: 'observations', libelle: 'Visa titulaire & justificatif', type: 'textarea' },
  ],
  colonnes: ['reference_mvt', 'date_mvt', 'type_mouvement', 'rubrique_officine', 'designation', 'mode_paiement'],
  triDefaut: { colonne: 'date_mvt', sens: 'desc' },
  indicateurs: [
    {
      libelle: 'Total entrées',
      estMontant: true,
      formule: (fiches) => sommeSi(fiches, (f) => nonAnnulee(f) && estEntree(f), (f) => num(f.montant_mvt)),
    },
    {
      libelle: 'Total sorties',
      estMontant: true,
      formule: (fiches) => sommeSi(fiches, (f) => nonAnnulee(f) && !estEntree(f), (f) => num(f.montant_mvt)),
    },
    {
      libelle: 'Solde net',
      estMontant: true,
      formule: (fiches) => sommeSi(fiches, nonAnnulee, (f) => (estEntree(f) ? 1 : -1) * num(f.montant_mvt)),
    },
    { libelle: 'Trésorerie (Clôturé)', formule: (fiches) => compterSi(fiches, (f) => f.statut === 'Clôturé') },
  ],
  documents: [documentA4('brouillard-caisse-officine-a4', "Brouillard de caisse et clôture journalière d'officine A4")],
  parametres: [],
  exemples: [
    {
      reference_mvt: 'CAI-XOV-401',
      date_mvt: '28/11/2026',
      code_produit: 'MED-XOV-001',
      type_mouvement: 'Entrée',
      rubrique_officine: 'Recette comptoir journée',
      designation: 'Clôture caisse comptoir — 47 tickets délivrés (espèces + MoMo)',
      mode_paiement: 'Espèces',
      montant_mvt: 284500,
      statut: 'Clôturé',
      observations: 'Comptage contradictoire caisse titulaire + 1re préparatrice ; 0 écart.',
    },
    {
      reference_mvt: 'CAI-XOV-402',
      date_mvt: '28/11/2026',
      code_produit: 'MED-XOV-002',
      type_mouvement: 'Sortie',
      rubrique_officine: 'Règlement grossiste répartiteur',
      designation: 'Règlement facture BL-UBI-2026-9941 — UBIPHARM',
      mode_paiement: 'Virement bancaire',
      montant_mvt: 102500,
      statut: 'Payé',
      observations: 'Avis de virement agrafé au bon de livraison acquitté.',
    },
    {
      reference_mvt: 'CAI-XOV-403',
      date_mvt: '29/11/2026',
      code_produit: 'MED-XOV-003',
      type_mouvement: 'Sortie',
      rubrique_officine: 'Loyer, Électricité & Froid',
      designation: 'Carburant groupe électrogène secours (chaîne du froid réfrigérateur vaccins)',
      mode_paiement: 'MTN Mobile Money',
      montant_mvt: 18000,
      statut: 'Validé',
      observations: 'Température frigo maintenue entre +2 °C et +8 °C en continu.',
    },
  ],
});
