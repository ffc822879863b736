// A customer's purchase at the counter: several boxes, one ticket. The sale
// form holds the line being scanned (product, lot, quantity, price); the
// lines scanned before it wait in the form's hidden `panier_vente` value, so
// that two scans faster than a render, the draft and the leave confirmation
// all see them. On saving, each line becomes a record of the sales module
// sharing the ticket number (`numero_vente`), written together.

import { cleCodeProduit, estVenteAnnulee, lectureDe, num, type Fiche, type LectureFiche, type Valeur } from '../../engine';
import { ecrireFichesEnsemble, type CheminEcriture } from '../commun/ecriture';

export const CLE_PANIER = 'panier_vente';

/** One line of the basket other than the one in the form. */
export interface LignePanier {
  code_produit: string;
  numero_lot: string;
  quantite: number;
  prix_unitaire: number;
}

type ValeursVente = Readonly<Record<string, Valeur | undefined>>;

function texte(v: unknown): string {
  return v === undefined || v === null ? '' : String(v);
}

function cleLot(v: unknown): string {
  return texte(v).replace(/\s+/g, '').toLocaleUpperCase('fr');
}

function entier(v: unknown): number {
  return Math.max(0, Math.floor(num(v)));
}

/** The lines waiting in the form (none when the value is missing or unreadable). */
export function lirePanier(valeurs: ValeursVente): LignePanier[] {
  const brut = valeurs[CLE_PANIER];
  if (typeof brut !== 'string' || brut === '') return [];
  try {
    const lu: unknown = JSON.parse(brut);
    if (!Array.isArray(lu)) return [];
    return lu
      .filter((l): l is Record<string, unknown> => typeof l === 'object' && l !== null)
      .map((l) => ({ code_produit: texte(l.code_produit), numero_lot: texte(l.numero_lot), quantite: entier(l.quantite), prix_unitaire: num(l.prix_unitaire) }))
      .filter((l) => l.code_produit !== '');
  } catch {
    return [];
  }
}

function ecrirePanier(lignes: readonly LignePanier[]): string {
  return lignes.length === 0 ? '' : JSON.stringify(lignes);
}

function memeArticle(a: { code_produit?: unknown; numero_lot?: unknown }, code: string, lot: string): boolean {
  return cleCodeProduit(a.code_produit) === cleCodeProduit(code) && cleLot(a.numero_lot) === cleLot(lot);
}

/**
 * The form's changes for a box scanned into the open sale, from the form's
 * latest values: the same box as the form's line or a waiting line adds one
 * to it; another box moves the form's line to the basket and takes its place.
 */
export function valeursScanVente(formulaire: ValeursVente, lot: Fiche, numeroLot = ''): Record<string, Valeur> {
  const code = texte(lot.code_produit);
  const nouvelle = { code_produit: code, numero_lot: numeroLot, prix_unitaire: num(lot.prix_unitaire), quantite: 1 };
  const courant = texte(formulaire.code_produit);
  if (courant.trim() === '') return nouvelle;
  if (memeArticle(formulaire, code, numeroLot)) return { quantite: entier(formulaire.quantite) + 1 };
  const panier = lirePanier(formulaire);
  const deja = panier.findIndex((l) => memeArticle(l, code, numeroLot));
  if (deja >= 0) {
    const lignes = panier.map((l, i) => (i === deja ? { ...l, quantite: l.quantite + 1 } : l));
    return { [CLE_PANIER]: ecrirePanier(lignes) };
  }
  const ligneFormulaire: LignePanier = {
    code_produit: courant,
    numero_lot: texte(formulaire.numero_lot),
    quantite: entier(formulaire.quantite),
    prix_unitaire: num(formulaire.prix_unitaire),
  };
  return { [CLE_PANIER]: ecrirePanier([...panier, ligneFormulaire]), ...nouvelle };
}

/** A waiting line removed (by its place in the basket). */
export function retirerLigne(formulaire: ValeursVente, index: number): Record<string, Valeur> {
  return { [CLE_PANIER]: ecrirePanier(lirePanier(formulaire).filter((_, i) => i !== index)) };
}

function totalLigne(l: { quantite?: unknown; prix_unitaire?: unknown }): number {
  return Math.max(0, entier(l.quantite) * num(l.prix_unitaire));
}

/** The ticket's total: the waiting lines and the form's line. */
export function totalTicket(formulaire: ValeursVente): number {
  return lirePanier(formulaire).reduce((s, l) => s + totalLigne(l), totalLigne(formulaire));
}

/** Change given back for a ticket paid in cash; null when no amount received is typed. */
export function renduMonnaie(recu: unknown, encaisse: number): number | null {
  if (recu === undefined || recu === null || recu === '') return null;
  return num(recu) - encaisse;
}

/** One record to write, with the version its writer read (absent: new). */
export interface DemandeLigne {
  valeurs: Record<string, Valeur>;
  lu?: LectureFiche;
}

/**
 * The records a saved sale form becomes. `record`: the form's values as
 * saved; `lu`: what an edit read; `ticket`: the stored lines of the same
 * ticket (an edit). The amount cashed ("Encaissé client") is the ticket's,
 * spread over its lines in order (the last takes what is left); the common
 * fields (customer, payment, status…) are the same on every line, and a
 * cancelled ticket cancels all its lines.
 */
export function lignesAEcrire(record: Record<string, Valeur>, lu: LectureFiche | undefined, ticket: readonly Fiche[]): DemandeLigne[] {
  const { [CLE_PANIER]: _panier, ...commun } = record;
  const panier = lirePanier(record);
  const autresLignes = ticket.filter((f) => f.id !== record.id);
  const demandes: DemandeLigne[] = [{ valeurs: { ...commun }, lu }];
  for (const l of panier) {
    demandes.push({
      valeurs: { ...commun, id: null, code_produit: l.code_produit, numero_lot: l.numero_lot, quantite: l.quantite, prix_unitaire: l.prix_unitaire },
    });
  }
  if (panier.length > 0) {
    // The ticket's amount cashed, spread over the new lines in the order they were scanned.
    const nouvelles = [...demandes.slice(1), demandes[0]];
    let reste = num(commun.montant_verse);
    nouvelles.forEach((d, i) => {
      const part = i === nouvelles.length - 1 ? reste : Math.min(reste, totalLigne(d.valeurs));
      d.valeurs.montant_verse = Math.max(0, part);
      reste -= d.valeurs.montant_verse;
    });
    demandes.splice(0, demandes.length, ...nouvelles);
  }
  // Cancelling (or restoring) one line of a ticket does the same to the others.
  if (lu && estVenteAnnulee(commun.statut) !== estVenteAnnulee(ticket.find((f) => f.id === record.id)?.statut)) {
    for (const f of autresLignes) {
      if (estVenteAnnulee(f.statut) === estVenteAnnulee(commun.statut)) continue;
      const { id: _id, op_uuid: _op, op_uuid_base: _base, version_enregistrement: _v, cree_le: _c, modifie_le: _m, ...valeurs } = f;
      demandes.push({ valeurs: { ...(valeurs as Record<string, Valeur>), id: f.id, statut: commun.statut ?? '' }, lu: lectureDe(f) });
    }
  }
  for (const d of demandes) if (d.valeurs.id === null) delete d.valeurs.id;
  return demandes;
}

/** The lines of a ticket among the listed sales (same number, same mode), in the order they were made. */
export function lignesDuTicket(vente: Fiche, ventes: readonly Fiche[]): Fiche[] {
  const numero = texte(vente.numero_vente).trim();
  if (numero === '') return [vente];
  const lignes = ventes.filter((f) => texte(f.numero_vente).trim() === numero && f.est_formation === vente.est_formation);
  if (!lignes.some((f) => f.id === vente.id)) lignes.push(vente);
  return lignes.sort((a, b) => texte(a.cree_le).localeCompare(texte(b.cree_le)) || a.id.localeCompare(b.id));
}

function heureCourante(d: Date): string {
  return `${String(d.getHours()).padStart(2, '0')}:${String(d.getMinutes()).padStart(2, '0')}`;
}

/**
 * How the sale form saves: the ticket's lines together, the cashier's name
 * and the time on a new sale that has none, a cancelled line cancelling its whole ticket.
 * `ventes`: the sales listed, to find the ticket's other lines.
 */
export function ecritureVente(chemin: CheminEcriture, table: string, ventes: readonly Fiche[], caissier: string) {
  return (record: Record<string, Valeur>, lu: LectureFiche | undefined, refuserSiManque: boolean) => {
    const complet: Record<string, Valeur> = { ...record };
    if (lu === undefined) {
      if (texte(complet.caissier).trim() === '') complet.caissier = caissier;
      if (texte(complet.heure_vente).trim() === '') complet.heure_vente = heureCourante(new Date());
    }
    const stockee = lu ? ventes.find((f) => f.id === record.id) : undefined;
    const ticket = stockee ? lignesDuTicket(stockee, ventes) : [];
    return ecrireFichesEnsemble(chemin, table, lignesAEcrire(complet, lu, ticket), refuserSiManque);
  };
}
