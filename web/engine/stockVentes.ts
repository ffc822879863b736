// Stock that follows sales (an option, off until the owner turns it on).
// Saving a sale takes its quantity from the lots of its product code, the
// first to expire first, never from an expired lot or one whose date does
// not read; changing, cancelling or deleting the sale puts back exactly what
// was taken, into the lots it came from. Each taking or putting back is a
// movement record of its own (`mouvements_stock`), written in the same
// transaction as the sale and the lots, and journalled.
//
// What a sale has taken is never kept on the sale: it is the sum of its
// movements, so a put-back always returns what the movements say. A change
// of quantity moves only the difference. A sale that names its lot (the box
// scanned) takes from that lot; first expired, first out applies otherwise.
// A sale saved before the option was on is marked, at its first change, with
// the boxes it counts as sold outside the lots: they are never taken nor
// given back, whatever happens to the sale afterwards.

import { jourDePeremption, numeroJourLocal } from './alertesOfficine';
import { cleCodeProduit } from './codesBarres';
import { estVenteAnnulee } from './modules/ventesComptoir';
import type { TransactionEcriture } from './base';
import { deciderEcriture, type ContexteEcriture } from './ecritureFiche';
import type { NouvelleEntree } from './journal';
import { num } from './nombres';
import type { Fiche } from './types';

export const TABLE_MOUVEMENTS = 'mouvements_stock';
export const TABLE_VENTES = 'ventes_comptoir';
export const TABLE_LOTS = 'stock_medicaments';
/** Key of the option in `parametres`. */
export const CLE_VENTES_DEDUISENT_STOCK = 'ventes_deduisent_stock';
export const LIBELLE_VENTES_DEDUISENT_STOCK = 'Les ventes déduisent le stock (premier périmé, premier sorti)';
export const STATUT_VENTE_ANNULEE = 'Annulé';
export const ACTION_MOUVEMENT_STOCK = 'MOUVEMENT_STOCK';

/** One stock movement caused by a sale. */
export interface MouvementStock {
  id: string;
  vente_id: string;
  /** The sale's ticket number when the movement was written. */
  numero_vente: string;
  /** The lot moved; "" for a shortfall alone (boxes sold without sellable stock). */
  lot_id: string;
  code_produit: string;
  numero_lot: string;
  /** Boxes: negative when taken out of the lot, positive when put back. */
  quantite: number;
  /**
   * Boxes sold beyond the sellable stock (negative when a put-back cancels
   * them); for the mark of a sale saved before the option (`anterieur`), the
   * boxes it counts as sold outside the lots.
   */
  manque: number;
  motif: 'vente' | 'retour' | 'anterieur';
  horodatage: string;
  utilisateur: string;
  /**
   * The lot's version and identity once the movement was written (absent on
   * movements written before they were noted): what a lot's conflict needs
   * to know which movements came after the version a device edited.
   */
  version_lot?: number;
  op_lot?: string;
}

/** Text of the refusal when a sale asks for more boxes than can be sold. */
export function messageStockInsuffisant(vendables: number): string {
  const s = vendables > 1 ? 's' : '';
  return `Stock insuffisant : ${vendables} boîte${s} vendable${s}.`;
}

/** Product codes compared without regard to case or spaces, a GTIN whatever its length. */
export function cleProduit(valeur: unknown): string {
  return cleCodeProduit(valeur);
}

/** Lot numbers compared without regard to case or spaces. */
function cleLot(valeur: unknown): string {
  return valeur === undefined || valeur === null ? '' : String(valeur).replace(/\s+/g, '').toLocaleUpperCase('fr');
}

/** Boxes a sale takes: 0 when cancelled, deleted or a training record. */
function quantiteVendue(vente: Fiche | null | undefined): number {
  if (!vente || vente.est_formation === true || estVenteAnnulee(vente.statut)) return 0;
  if (cleProduit(vente.code_produit) === '') return 0;
  return Math.max(0, Math.floor(num(vente.quantite)));
}

/**
 * What a sale's movements have taken, lot by lot, its recorded shortfall,
 * and the boxes it counts as sold before the stock followed sales.
 */
export function prisesDe(mouvements: readonly MouvementStock[]): { parLot: Map<string, number>; manque: number; anterieur: number } {
  const parLot = new Map<string, number>();
  let manque = 0;
  let anterieur = 0;
  for (const m of mouvements) {
    if (m.motif === 'anterieur') {
      anterieur += num(m.manque);
      continue;
    }
    manque += num(m.manque);
    if (m.lot_id === '') continue;
    parLot.set(m.lot_id, (parLot.get(m.lot_id) ?? 0) - num(m.quantite));
  }
  for (const [lot, q] of parLot) if (q === 0) parLot.delete(lot);
  return { parLot, manque, anterieur };
}

/** Stock movement of a plan, before it gets its id and time. */
export interface MouvementPrevu {
  lot: Fiche | null;
  quantite: number;
  manque: number;
  motif: 'vente' | 'retour' | 'anterieur';
}

export type PlanStock =
  | { ok: true; mouvements: MouvementPrevu[] }
  | { ok: false; vendables: number; message: string };

/**
 * The movements that bring the stock from what the sale's movements took to
 * what the sale as it will be stored takes.
 *
 * - `avant`: the sale as stored (undefined: new); `apres`: as it will be (null: deleted).
 * - `mouvements`: the sale's movements so far.
 * - `lots`: every stock line (read in the same transaction); their quantities
 *   are changed in place so that the next sale of a batch sees them.
 * - The same product and lot with another quantity moves the difference
 *   only; another product or lot gives everything back and takes anew.
 * - A sale stored before the option was on has no movement: its boxes were
 *   never taken from a lot. Its first change marks them (`anterieur`), and
 *   only boxes beyond them are ever taken or given back.
 * - `refuserSiManque`: stop instead of selling beyond the sellable boxes.
 */
export function planifierStock(
  avant: Fiche | undefined,
  apres: Fiche | null,
  mouvements: readonly MouvementStock[],
  lots: Map<string, Fiche>,
  aujourdhui: number,
  refuserSiManque: boolean,
): PlanStock {
  const voulu = quantiteVendue(apres);
  const avaitPris = quantiteVendue(avant);
  const memeArticle =
    avant !== undefined &&
    apres !== null &&
    cleProduit(avant.code_produit) === cleProduit(apres.code_produit) &&
    cleLot(avant.numero_lot) === cleLot(apres.numero_lot);
  if (memeArticle && avaitPris === voulu) return { ok: true, mouvements: [] };

  const plan: MouvementPrevu[] = [];
  const prises = prisesDe(mouvements);
  let { anterieur } = prises;
  // Sold before the option was turned on: its boxes never left a lot.
  if (mouvements.length === 0 && avaitPris > 0) {
    anterieur = avaitPris;
    plan.push({ lot: null, quantite: 0, manque: avaitPris, motif: 'anterieur' });
  }
  // Boxes the lots (or the shortfall) must account for once the change is made.
  const cible = Math.max(0, voulu - anterieur);
  const parLot = new Map(prises.parLot);
  let manque = prises.manque;
  const rendus = new Map<string, number>();
  const rendre = (id: string, q: number) => {
    const lot = lots.get(id) ?? null;
    plan.push({ lot, quantite: q, manque: 0, motif: 'retour' });
    if (lot) rendus.set(id, (rendus.get(id) ?? 0) + q);
    const reste = (parLot.get(id) ?? 0) - q;
    if (reste === 0) parLot.delete(id);
    else parLot.set(id, reste);
  };
  const rendreManque = (q: number) => {
    plan.push({ lot: null, quantite: 0, manque: -q, motif: 'retour' });
    manque -= q;
  };

  if (!memeArticle) {
    // Another product or lot (or deleted, or new): everything back, then taken anew.
    for (const [id, q] of [...parLot]) rendre(id, q);
    if (manque !== 0) rendreManque(manque);
  } else {
    let enTrop = [...parLot.values()].reduce((a, b) => a + b, 0) + manque - cible;
    // Fewer boxes: the shortfall first, then the lots that expire last.
    if (enTrop > 0 && manque > 0) {
      const q = Math.min(enTrop, manque);
      rendreManque(q);
      enTrop -= q;
    }
    if (enTrop > 0) {
      const parPeremption = [...parLot].sort(([a], [b]) => (jourDePeremption(lots.get(b)?.date_peremption) ?? 0) - (jourDePeremption(lots.get(a)?.date_peremption) ?? 0));
      for (const [id, q] of parPeremption) {
        if (enTrop === 0) break;
        const r = Math.min(q, enTrop);
        rendre(id, r);
        enTrop -= r;
      }
    }
  }

  const dejaPris = [...parLot.values()].reduce((a, b) => a + b, 0) + manque;
  const aPrendre = cible - dejaPris;
  if (aPrendre > 0) {
    const code = cleProduit(apres?.code_produit);
    const numeroLot = cleLot(apres?.numero_lot);
    const vendables: { lot: Fiche; jour: number; dispo: number }[] = [];
    for (const lot of lots.values()) {
      if (lot.est_formation === true || cleProduit(lot.code_produit) !== code) continue;
      // The box scanned comes from its own lot.
      if (numeroLot !== '' && cleLot(lot.numero_lot) !== numeroLot) continue;
      const dispo = Math.floor(num(lot.quantite_stock)) + (rendus.get(lot.id) ?? 0);
      const jour = jourDePeremption(lot.date_peremption);
      if (dispo <= 0 || jour === null || jour < aujourdhui) continue;
      vendables.push({ lot, jour, dispo });
    }
    vendables.sort((a, b) => a.jour - b.jour || String(a.lot.cree_le).localeCompare(String(b.lot.cree_le)) || a.lot.id.localeCompare(b.lot.id));
    const total = vendables.reduce((s, v) => s + v.dispo, 0);
    if (total < aPrendre && refuserSiManque) return { ok: false, vendables: total, message: messageStockInsuffisant(total) };
    let reste = aPrendre;
    for (const v of vendables) {
      if (reste === 0) break;
      const q = Math.min(reste, v.dispo);
      plan.push({ lot: v.lot, quantite: -q, manque: 0, motif: 'vente' });
      reste -= q;
    }
    if (reste > 0) plan.push({ lot: null, quantite: 0, manque: reste, motif: 'vente' });
  }

  // The lots as they will be stored (stock never below zero).
  for (const m of plan) {
    if (!m.lot || m.quantite === 0) continue;
    const courant = lots.get(m.lot.id);
    if (!courant) continue;
    const nouveau = { ...courant, quantite_stock: Math.max(0, Math.floor(num(courant.quantite_stock)) + m.quantite) };
    lots.set(courant.id, nouveau);
  }
  return { ok: true, mouvements: plan };
}

/**
 * The stock side of one write transaction over sales: reads the option, the
 * lots and each sale's movements in the transaction, plans each sale in
 * turn, then writes the lots (through the write command's rules) and the
 * movements, and gives the journal entries to append with the sale's.
 */
export class StockDansTransaction {
  private readonly prevus: MouvementStock[] = [];
  private readonly parVente = new Map<string, MouvementStock[]>();

  private constructor(
    private readonly tx: TransactionEcriture,
    private readonly lots: Map<string, Fiche>,
    private readonly originaux: Map<string, Fiche>,
    private readonly aujourdhui: number,
  ) {}

  /** Tables a sale write must lock when the stock may follow it. */
  static readonly TABLES = ['parametres', TABLE_LOTS, TABLE_MOUVEMENTS];

  /** The stock side, or null when the option is off. */
  static async ouvrir(tx: TransactionEcriture, maintenant: Date): Promise<StockDansTransaction | null> {
    const reglage = (await tx.objectStore('parametres').get(CLE_VENTES_DEDUISENT_STOCK)) as { valeur?: unknown } | undefined;
    if (reglage?.valeur !== true) return null;
    const lots = new Map<string, Fiche>();
    for (const f of (await tx.objectStore(TABLE_LOTS).getAll()) as Fiche[]) lots.set(String(f.id), f);
    return new StockDansTransaction(tx, lots, new Map(lots), numeroJourLocal(maintenant));
  }

  private async mouvementsDe(venteId: string): Promise<MouvementStock[]> {
    let liste = this.parVente.get(venteId);
    if (!liste) {
      liste = (await this.tx.objectStore(TABLE_MOUVEMENTS).index('vente_id').getAll(venteId)) as MouvementStock[];
      this.parVente.set(venteId, liste);
    }
    return liste;
  }

  /** Plans one sale's change (`apres` null: deleted); a refusal changes nothing. */
  async planifier(venteId: string, avant: Fiche | undefined, apres: Fiche | null, refuserSiManque: boolean): Promise<PlanStock> {
    const mouvements = await this.mouvementsDe(venteId);
    const plan = planifierStock(avant, apres, mouvements, this.lots, this.aujourdhui, refuserSiManque);
    if (!plan.ok) return plan;
    const code = String(apres?.code_produit ?? avant?.code_produit ?? '');
    const numero = String(apres?.numero_vente ?? avant?.numero_vente ?? '');
    for (const m of plan.mouvements) {
      const mouvement: MouvementStock = {
        id: '',
        vente_id: venteId,
        numero_vente: numero,
        lot_id: m.lot?.id ?? '',
        code_produit: String(m.lot?.code_produit ?? code),
        numero_lot: String(m.lot?.numero_lot ?? ''),
        quantite: m.quantite,
        manque: m.manque,
        motif: m.motif,
        horodatage: '',
        utilisateur: '',
      };
      this.prevus.push(mouvement);
      // A later demand for the same sale in this batch sees these movements.
      mouvements.push(mouvement);
    }
    return plan;
  }

  /**
   * Writes the changed lots and the movements planned so far; returns the
   * journal entries (lot changes and movements) and the lots written.
   */
  async ecrire(utilisateur: string, contexte: ContexteEcriture): Promise<{ entrees: NouvelleEntree[]; lots: string[] }> {
    const entrees: NouvelleEntree[] = [];
    const lotsEcrits: string[] = [];
    const versions = new Map<string, { version_lot: number; op_lot: string }>();
    const storeLots = this.tx.objectStore(TABLE_LOTS);
    for (const [id, lot] of this.lots) {
      const original = this.originaux.get(id);
      if (!original || original === lot) continue;
      const decision = deciderEcriture(
        TABLE_LOTS,
        original,
        { valeurs: { id, quantite_stock: lot.quantite_stock }, lu: null },
        { utilisateur, controle: 'types', surEtatCourant: true },
        contexte,
      );
      if (!decision.aEcrire) throw new Error(decision.statut === 'refusee' ? decision.message : 'Lot non mis à jour.');
      await storeLots.put(decision.aEcrire);
      lotsEcrits.push(id);
      versions.set(id, { version_lot: decision.aEcrire.version_enregistrement, op_lot: decision.aEcrire.op_uuid });
      entrees.push({ utilisateur, action: 'MODIFICATION', cible: `${TABLE_LOTS}:${id}`, details: `version=${decision.aEcrire.version_enregistrement}` });
    }
    const storeMouvements = this.tx.objectStore(TABLE_MOUVEMENTS);
    for (const prevu of this.prevus) {
      const mouvement: MouvementStock = { ...prevu, id: contexte.uuid(), horodatage: contexte.maintenant, utilisateur, ...versions.get(prevu.lot_id) };
      await storeMouvements.put(mouvement);
      entrees.push({
        utilisateur,
        action: ACTION_MOUVEMENT_STOCK,
        cible: `${TABLE_MOUVEMENTS}:${mouvement.id}`,
        details: `vente=${mouvement.vente_id};lot=${mouvement.lot_id};quantite=${mouvement.quantite};manque=${mouvement.manque}`,
      });
    }
    return { entrees, lots: lotsEcrits };
  }
}

/**
 * The boxes moved in and out of a lot by sales since the version `base`
 * (its identity) that a device edited: the movements that wrote a later
 * version of the lot. The version of `base` is found among the movements;
 * else `versionBase` (the edited side's version less one) stands for it.
 */
export function mouvementsDepuis(mouvements: readonly MouvementStock[], base: string, versionBase: number): number {
  const depart = base === '' ? undefined : mouvements.find((m) => m.op_lot === base)?.version_lot;
  const version = depart ?? versionBase;
  return mouvements.reduce((somme, m) => (typeof m.version_lot === 'number' && m.version_lot > version ? somme + num(m.quantite) : somme), 0);
}
