// What the pharmacist must act on today, computed from the module tables:
// expired lots and the lots that expire within 90 days (with the value at
// risk), the lot to sell first for each medicine with several lots, the
// medicines at or under their threshold, and the money that insurers and
// credit customers still owe. Pure functions over records; no storage.

import { fichesPourIndicateurs } from './calculs';
import { validerDate } from './dates';
import { num } from './nombres';
import type { Fiche, Valeurs } from './types';

/** The kinds of alert, in the order the dashboard lists them. */
export const GENRES_ALERTE = [
  'perimes',
  'peremption30',
  'peremption60',
  'peremption90',
  'dateACorriger',
  'rupture',
  'sousSeuil',
  'fefo',
  'du',
] as const;

export type GenreAlerte = (typeof GENRES_ALERTE)[number];

/** Table whose records each kind designates. */
export const TABLE_ALERTE: Readonly<Record<GenreAlerte, string>> = {
  perimes: 'stock_medicaments',
  peremption30: 'stock_medicaments',
  peremption60: 'stock_medicaments',
  peremption90: 'stock_medicaments',
  dateACorriger: 'stock_medicaments',
  rupture: 'stock_medicaments',
  sousSeuil: 'stock_medicaments',
  fefo: 'stock_medicaments',
  du: 'ventes_comptoir',
};

export const LIBELLES_ALERTE: Readonly<Record<GenreAlerte, string>> = {
  perimes: 'Lots périmés à retirer',
  peremption30: 'Péremption sous 30 jours',
  peremption60: 'Péremption dans 31 à 60 jours',
  peremption90: 'Péremption dans 61 à 90 jours',
  dateACorriger: 'Date de péremption à corriger',
  rupture: 'Médicaments en rupture',
  sousSeuil: 'Médicaments au seuil mini ou en dessous',
  fefo: 'Lots à vendre en premier (FEFO)',
  du: 'Reste dû : mutuelles et crédits',
};

/** Statuses of a sale whose remainder is still owed. */
export const STATUTS_DU: readonly string[] = ['Partiel / Mutuelle', 'Crédit autorisé'];

/** Name of the group of sales whose client matches no patient with an insurer. */
export const SANS_MUTUELLE = 'Sans mutuelle liée';

/** One alert kind: how many (lots, medicines or sales), the amount at stake and the records concerned. */
export interface LigneAlerte {
  genre: GenreAlerte;
  /** Number of lots (expiry, FEFO), medicines (threshold, stock-out) or sales (money owed). */
  nombre: number;
  /** Stock value of the lots concerned, or the money owed. */
  montant: number;
  /** Ids of the records the module list shows for this kind. */
  ids: string[];
}

/** Money owed by the sales of one insurer (or of no known insurer). */
export interface GroupeDu {
  organisme: string;
  nombre: number;
  montant: number;
}

/** The lot to sell first of a medicine stocked in several lots. */
export interface ChoixFefo {
  code: string;
  id: string;
  numeroLot: string;
  datePeremption: string;
  /** Number of lots of that code with stock and a valid, unexpired date. */
  lots: number;
}

/** A lot to pull from the shelves or to sell first, with the days left (negative once expired). */
export interface LotARetirer {
  fiche: Fiche;
  jours: number;
}

export interface AlertesOfficine {
  /** One entry per kind, in `GENRES_ALERTE` order, empty kinds included. */
  parGenre: Record<GenreAlerte, LigneAlerte>;
  /** The kinds that have something, in dashboard order. */
  lignes: LigneAlerte[];
  fefo: ChoixFefo[];
  /** Money owed by insurer, largest first; the group without insurer last. */
  duParOrganisme: GroupeDu[];
}

const MS_JOUR = 86_400_000;

/** Day number (days since 1970-01-01) of a calendar date. */
function numeroJour(annee: number, mois: number, jour: number): number {
  return Math.round(Date.UTC(annee, mois - 1, jour) / MS_JOUR);
}

/** Day number of the device's local date. */
export function numeroJourLocal(date: Date): number {
  return numeroJour(date.getFullYear(), date.getMonth() + 1, date.getDate());
}

/** Day number of a "JJ/MM/AAAA" value, or null when it is empty or not a valid date. */
export function jourDePeremption(valeur: unknown): number | null {
  if (typeof valeur !== 'string' || valeur.trim() === '') return null;
  const r = validerDate(valeur);
  if (!r.valide || !r.iso) return null;
  const [a, m, j] = r.iso.split('-').map(Number);
  return numeroJour(a, m, j);
}

function ligneVide(genre: GenreAlerte): LigneAlerte {
  return { genre, nombre: 0, montant: 0, ids: [] };
}

function ajouter(ligne: LigneAlerte, fiche: Fiche, montant: number): void {
  ligne.nombre += 1;
  ligne.montant += montant;
  ligne.ids.push(fiche.id);
}

function texte(valeur: unknown): string {
  return valeur === undefined || valeur === null ? '' : String(valeur).trim();
}

/**
 * The records that count: those of the wanted mode (training or real), then
 * the workspace's example rule (examples only when nothing else is there).
 */
export function fichesComptees<T extends Valeurs>(fiches: readonly T[], formation: boolean): readonly T[] {
  return fichesPourIndicateurs(fiches.filter((f) => (f.est_formation === true) === formation));
}

/** Expiry bands, the FEFO choice and the threshold checks over counted stock lots. */
export function alertesStock(lots: readonly Fiche[], aujourdhui: number): Pick<AlertesOfficine, 'fefo'> & { parGenre: Partial<Record<GenreAlerte, LigneAlerte>> } {
  const perimes = ligneVide('perimes');
  const bandes = [ligneVide('peremption30'), ligneVide('peremption60'), ligneVide('peremption90')];
  const aCorriger = ligneVide('dateACorriger');
  const parCode = new Map<string, { code: string; lots: Fiche[]; quantite: number; seuil: number; valeur: number; vendables: { fiche: Fiche; jour: number }[] }>();
  const jours = new Map<string, number | null>();

  for (const lot of lots) {
    const quantite = num(lot.quantite_stock);
    const valeur = num(lot.valeur_stock);
    const code = texte(lot.code_produit);
    // One medicine per code whatever its case or surrounding spaces; a lot
    // without code is a medicine of its own, never grouped with another.
    const cle = code === '' ? `\u0000${lot.id}` : code.toLocaleUpperCase('fr');
    let groupe = parCode.get(cle);
    if (!groupe) {
      groupe = { code, lots: [], quantite: 0, seuil: 0, valeur: 0, vendables: [] };
      parCode.set(cle, groupe);
    }
    groupe.lots.push(lot);
    groupe.seuil = Math.max(groupe.seuil, num(lot.seuil_alerte));

    // A lot without stock has nothing to pull or to sell.
    if (quantite <= 0) continue;
    const brut = typeof lot.date_peremption === 'string' ? lot.date_peremption : texte(lot.date_peremption);
    let jour = jours.get(brut);
    if (jour === undefined) {
      jour = jourDePeremption(brut);
      jours.set(brut, jour);
    }
    if (jour === null) {
      ajouter(aCorriger, lot, valeur);
      continue;
    }
    const ecart = jour - aujourdhui;
    if (ecart < 0) {
      ajouter(perimes, lot, valeur);
      continue;
    }
    // Only sellable boxes (valid, unexpired date) count as stock.
    groupe.quantite += quantite;
    groupe.valeur += valeur;
    groupe.vendables.push({ fiche: lot, jour });
    if (ecart <= 30) ajouter(bandes[0], lot, valeur);
    else if (ecart <= 60) ajouter(bandes[1], lot, valeur);
    else if (ecart <= 90) ajouter(bandes[2], lot, valeur);
  }

  const rupture = ligneVide('rupture');
  const sousSeuil = ligneVide('sousSeuil');
  const fefoLigne = ligneVide('fefo');
  const fefo: ChoixFefo[] = [];
  for (const g of parCode.values()) {
    if (g.quantite <= 0) {
      rupture.nombre += 1;
      for (const l of g.lots) rupture.ids.push(l.id);
    } else if (g.quantite <= g.seuil) {
      sousSeuil.nombre += 1;
      sousSeuil.montant += g.valeur;
      for (const l of g.lots) sousSeuil.ids.push(l.id);
    }
    if (g.vendables.length >= 2) {
      // Soonest expiry first; same day: the smaller lot goes first (frees a shelf sooner).
      let premier = g.vendables[0];
      for (const v of g.vendables) {
        if (v.jour < premier.jour || (v.jour === premier.jour && num(v.fiche.quantite_stock) < num(premier.fiche.quantite_stock))) premier = v;
      }
      fefo.push({
        code: g.code,
        id: premier.fiche.id,
        numeroLot: texte(premier.fiche.numero_lot),
        datePeremption: texte(premier.fiche.date_peremption),
        lots: g.vendables.length,
      });
      ajouter(fefoLigne, premier.fiche, num(premier.fiche.valeur_stock));
    }
  }
  fefo.sort((a, b) => a.code.localeCompare(b.code, 'fr'));

  return {
    parGenre: {
      perimes,
      peremption30: bandes[0],
      peremption60: bandes[1],
      peremption90: bandes[2],
      dateACorriger: aCorriger,
      rupture,
      sousSeuil,
      fefo: fefoLigne,
    },
    fefo,
  };
}

/** Name as compared between a sale's client and a patient: no accents, lower case, single spaces. */
export function nomCompare(valeur: unknown): string {
  return texte(valeur)
    .normalize('NFD')
    .replace(/[\u0300-\u036f]/g, '')
    .toLowerCase()
    .replace(/\s+/g, ' ');
}

/**
 * Insurer of each patient name, for matching sales to patients. A sale's
 * client matches a patient when, compared without accents, case or extra
 * spaces, the client name is the patient name or begins with it followed by
 * a space or a bracket ("Mme Awa Koné (Mutuelle 80 %)" matches "Mme Awa
 * Koné"); the longest matching patient name wins.
 */
export function indexMutuelles(patients: readonly Fiche[]): (client: unknown) => string {
  const parNom = new Map<string, string>();
  for (const p of patients) {
    const nom = nomCompare(p.nom_patient);
    const organisme = texte(p.organisme_mutuelle);
    if (nom === '' || organisme === '') continue;
    // Real patients take precedence over examples of the same name.
    if (!parNom.has(nom) || p.est_exemple !== true) parNom.set(nom, organisme);
  }
  const longueurs = [...new Set([...parNom.keys()].map((n) => n.length))].sort((a, b) => b - a);
  return (client) => {
    const nom = nomCompare(client);
    for (const l of longueurs) {
      if (l > nom.length) continue;
      const debut = nom.slice(0, l);
      const organisme = parNom.get(debut);
      if (organisme === undefined) continue;
      if (l === nom.length || /[\s([]/.test(nom[l])) return organisme;
    }
    return '';
  };
}

/** Money still owed on counted sales, in total and by the insurer of the matched patient. */
export function alertesVentes(ventes: readonly Fiche[], patients: readonly Fiche[]): { du: LigneAlerte; duParOrganisme: GroupeDu[] } {
  const du = ligneVide('du');
  const mutuelleDe = indexMutuelles(patients);
  const groupes = new Map<string, GroupeDu>();
  for (const v of ventes) {
    if (!STATUTS_DU.includes(texte(v.statut))) continue;
    const reste = num(v.reste_a_payer);
    // A sale of those statuses with nothing left to pay owes nothing.
    if (reste <= 0) continue;
    ajouter(du, v, reste);
    const organisme = mutuelleDe(v.nom_client) || SANS_MUTUELLE;
    const g = groupes.get(organisme) ?? { organisme, nombre: 0, montant: 0 };
    g.nombre += 1;
    g.montant += reste;
    groupes.set(organisme, g);
  }
  const duParOrganisme = [...groupes.values()].sort((a, b) => {
    if ((a.organisme === SANS_MUTUELLE) !== (b.organisme === SANS_MUTUELLE)) return a.organisme === SANS_MUTUELLE ? 1 : -1;
    return b.montant - a.montant || a.organisme.localeCompare(b.organisme, 'fr');
  });
  return { du, duParOrganisme };
}

export interface TablesAlertes {
  stock_medicaments?: readonly Fiche[];
  ventes_comptoir?: readonly Fiche[];
  suivi_patients?: readonly Fiche[];
}

/**
 * Every alert of the pharmacy for `aujourdhui` (the device's date when
 * absent), from the records of the three tables as read (training and real
 * records mixed): only the records of the wanted mode count, then the example
 * rule of the module indicators applies per table.
 */
export function alertesOfficine(tables: TablesAlertes, formation: boolean, aujourdhui: Date = new Date()): AlertesOfficine {
  const jour = numeroJourLocal(aujourdhui);
  const stock = alertesStock(fichesComptees(tables.stock_medicaments ?? [], formation), jour);
  const patients = (tables.suivi_patients ?? []).filter((p) => (p.est_formation === true) === formation);
  const ventes = alertesVentes(fichesComptees(tables.ventes_comptoir ?? [], formation), patients);
  const parGenre = { ...stock.parGenre, du: ventes.du } as Record<GenreAlerte, LigneAlerte>;
  return {
    parGenre,
    lignes: GENRES_ALERTE.map((g) => parGenre[g]).filter((l) => l.nombre > 0),
    fefo: stock.fefo,
    duParOrganisme: ventes.duParOrganisme,
  };
}

/**
 * Ids of the records of one module table that an alert kind designates, over
 * that table's records as the workspace holds them (one mode already).
 */
export function idsAlerte(genre: GenreAlerte, fiches: readonly Fiche[], aujourdhui: Date = new Date()): Set<string> {
  const comptees = fichesPourIndicateurs(fiches);
  if (genre === 'du') return new Set(alertesVentes(comptees, []).du.ids);
  const ligne = alertesStock(comptees, numeroJourLocal(aujourdhui)).parGenre[genre];
  return new Set(ligne?.ids ?? []);
}

/**
 * Lots to pull or to sell first: expired lots, then the lots that expire
 * within 90 days, by expiry date (lots without stock or with an invalid date
 * left out), over counted stock lots.
 */
export function lotsARetirer(lots: readonly Fiche[], aujourdhui: Date = new Date(), horizonJours = 90): LotARetirer[] {
  const jour = numeroJourLocal(aujourdhui);
  const retenus: LotARetirer[] = [];
  for (const fiche of fichesPourIndicateurs(lots)) {
    if (num(fiche.quantite_stock) <= 0) continue;
    const j = jourDePeremption(fiche.date_peremption);
    if (j === null || j - jour > horizonJours) continue;
    retenus.push({ fiche, jours: j - jour });
  }
  return retenus.sort((a, b) => a.jours - b.jours || texte(a.fiche.code_produit).localeCompare(texte(b.fiche.code_produit), 'fr'));
}
