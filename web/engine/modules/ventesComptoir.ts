// Counter sales, prescriptions and pharmacist's advice.

import { codeAutomatique } from '../calculs';
import { dateDuJour } from '../dates';
import { compterSi, definirModule, documentA4, max0, num, sommeSi, totalLigne } from './definir';

/** Whether a sale is cancelled: "Annulé" and "Annulée" mean the same. */
export function estVenteAnnulee(statut: unknown): boolean {
  return statut === 'Annulé' || statut === 'Annulée';
}

const nonAnnulee = (statut: unknown) => !estVenteAnnulee(statut);

/** How a customer pays. */
export const MODES_PAIEMENT = ['Espèces', 'Mobile Money', 'Carte', 'Mutuelle / tiers payant', 'Crédit client'] as const;

export const moduleVentes = definirModule({
  id: 'module2',
  nom: 'Ventes comptoir, ordonnances et conseils',
  nomCourt: 'Ventes',
  icone: 'paiement',
  table: 'ventes_comptoir',
  objetCentral: 'Vente / Ordonnance',
  champs: [
    { cle: 'numero_vente', libelle: 'N° ticket / ord.', type: 'texte', obligatoire: true, court: true, auto: (m) => codeAutomatique('VTE', m) },
    { cle: 'date_vente', libelle: 'Date délivrance', type: 'date', obligatoire: true, court: true, auto: (m) => dateDuJour(m) },
    { cle: 'code_produit', libelle: 'Code médicament', type: 'reference', obligatoire: true, court: true, reference: 'stock_medicaments' },
    {
      cle: 'type_delivrance',
      libelle: 'Mode délivrance',
      type: 'select',
      obligatoire: true,
      court: true,
      options: [
        'Vente comptoir directe',
        'Ordonnance médicale',
        'Prise en charge Mutuelle',
        'Conseil officinal OTC',
        'Garde / Urgence nuit',
      ],
    },
    { cle: 'nom_client', libelle: 'Patient / Client', type: 'texte', obligatoire: true },
    { cle: 'prescripteur', libelle: 'Médecin / Conseil', type: 'texte', obligatoire: true, court: true },
    { cle: 'quantite', libelle: 'Quantité', type: 'entier', obligatoire: true, court: true },
    { cle: 'prix_unitaire', libelle: 'Prix unitaire', type: 'montant', obligatoire: true, court: true },
    { cle: 'montant_total', libelle: 'Total TTC', type: 'calcule', court: true, calcule: (v) => totalLigne(v.quantite, v.prix_unitaire) },
    { cle: 'montant_verse', libelle: 'Encaissé client', type: 'montant', obligatoire: true, court: true },
    {
      cle: 'reste_a_payer',
      libelle: 'Part mutuelle / dû',
      type: 'calcule',
      court: true,
      calcule: (v) => max0(totalLigne(v.quantite, v.prix_unitaire) - num(v.montant_verse)),
    },
    {
      cle: 'statut',
      libelle: 'Statut vente',
      type: 'statut',
      obligatoire: true,
      court: true,
      options: ['Encaissé', 'Partiel / Mutuelle', 'Crédit autorisé', 'Annulé'],
    },
    { cle: 'observations', libelle: 'Conseil pharmacien & posologie', type: 'textarea' },
    // The lot the box was taken from when it was scanned; empty: first expired, first out.
    { cle: 'numero_lot', libelle: 'N° lot', type: 'texte', court: true },
    {
      cle: 'mode_paiement',
      libelle: 'Mode de paiement',
      type: 'select',
      court: true,
      options: [...MODES_PAIEMENT],
      auto: () => 'Espèces',
    },
    // Cash handed over by the customer, for the change given back.
    { cle: 'montant_recu', libelle: 'Montant reçu', type: 'montant', court: true, afficheSi: (v) => v.mode_paiement === 'Espèces' },
    // The time of the sale itself (the receipt's), not of the record's creation.
    // Filled when a sale is saved at the counter, never by an import (an old sale has no time).
    { cle: 'heure_vente', libelle: 'Heure', type: 'texte', court: true },
    // Who made the sale (the signed-in account's name), written when the sale is saved.
    { cle: 'caissier', libelle: 'Caissier', type: 'texte', afficheSi: () => false },
  ],
  colonnes: ['numero_vente', 'date_vente', 'code_produit', 'nom_client', 'quantite', 'montant_total'],
  triDefaut: { colonne: 'date_vente', sens: 'desc' },
  indicateurs: [
    {
      libelle: 'Total TTC',
      estMontant: true,
      formule: (fiches) => sommeSi(fiches, (f) => nonAnnulee(f.statut), (f) => num(f.montant_total)),
    },
    {
      libelle: 'Reste à recouvrer',
      estMontant: true,
      formule: (fiches) => sommeSi(fiches, (f) => nonAnnulee(f.statut), (f) => num(f.reste_a_payer)),
    },
    { libelle: 'Ventes (Encaissé)', formule: (fiches) => compterSi(fiches, (f) => f.statut === 'Encaissé') },
    { libelle: 'Total ventes', formule: (fiches) => fiches.length },
  ],
  documents: [
    documentA4('facture-ordonnance-a4', "Facture détaillée d'officine et fiche posologie A4"),
    documentA4('journal-ventes-pharmacie-a4', 'Journal quotidien des ventes et ordonnances A4'),
  ],
  parametres: [],
  exemples: [
    {
      numero_vente: 'VTE-XOV-101',
      date_vente: '28/11/2026',
      code_produit: 'MED-XOV-001',
      type_delivrance: 'Ordonnance médicale',
      nom_client: 'M. Serge Moukala',
      prescripteur: 'Dr. Alain Bouanga',
      quantite: 2,
      prix_unitaire: 2800,
      montant_verse: 5600,
      statut: 'Encaissé',
      observations: '4 comprimés matin et soir pendant 3 jours ; bien terminer toute la boîte.',
      numero_lot: '',
      mode_paiement: 'Espèces',
      montant_recu: 6000,
      heure_vente: '09:15',
      caissier: 'Pharmacien titulaire',
    },
    {
      numero_vente: 'VTE-XOV-102',
      date_vente: '28/11/2026',
      code_produit: 'MED-XOV-002',
      type_delivrance: 'Prise en charge Mutuelle',
      nom_client: 'Mme Clarisse Ngoma (Mutuelle 80 %)',
      prescripteur: 'Dr. Sylvie Itoua',
      quantite: 2,
      prix_unitaire: 4500,
      montant_verse: 1800,
      statut: 'Partiel / Mutuelle',
      observations: "Ticket modérateur 20 % payé en espèces ; bon de prise en charge agrafé à l'ordonnance.",
      numero_lot: '',
      mode_paiement: 'Mutuelle / tiers payant',
      montant_recu: '',
      heure_vente: '10:40',
      caissier: 'Pharmacien titulaire',
    },
    {
      numero_vente: 'VTE-XOV-103',
      date_vente: '29/11/2026',
      code_produit: 'MED-XOV-003',
      type_delivrance: 'Conseil officinal OTC',
      nom_client: 'Client comptoir — Quartier Poto-Poto',
      prescripteur: 'Conseil Pharmacien Titulaire',
      quantite: 3,
      prix_unitaire: 1200,
      montant_verse: 3600,
      statut: 'Encaissé',
      observations: 'Hydratation abondante conseillée ; consulter un médecin si fièvre > 48 h.',
      numero_lot: '',
      mode_paiement: 'Mobile Money',
      montant_recu: '',
      heure_vente: '16:05',
      caissier: 'Pharmacien titulaire',
    },
  ],
});
