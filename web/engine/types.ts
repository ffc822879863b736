// Shapes shared by the whole record engine: module and field descriptions,
// records, deletion markers and journal entries. Pure types, no behaviour.


import type { NomIcone } from './icones';

/** A stored field value. Records are flat: no nesting. */
export type Valeur = string | number | boolean | null;

/** A value map keyed by field keys (the keys of one module when `K` is given). */
export type Valeurs<K extends string = string> = { readonly [P in K]?: Valeur | undefined };

/** Every field type the engine accepts. An absent type means "texte". */
export type TypeChamp =
  | 'texte'
  | 'textarea'
  | 'select'
  | 'statut'
  | 'date'
  | 'entier'
  | 'decimal'
  | 'montant'
  | 'calcule'
  | 'reference'
  | 'booleen';

export interface FieldDefinition<K extends string = string> {
  /** Key of the value in the record; unique within the module. */
  cle: K;
  /** Label shown to the user, CSV header, row label on cards and documents. */
  libelle: string;
  type?: TypeChamp;
  obligatoire?: boolean;
  /** Short field: the form may give it half a row. */
  court?: boolean;
  /** Allowed values of "select" and "statut", in order. */
  options?: readonly string[];
  /** For "reference": the table whose records the value designates. */
  reference?: string;
  /** Initial value of a new record (and of an empty imported CSV cell). */
  auto?: (maintenant: Date) => Valeur;
  /** For "calcule": the value computed from the record's other values. */
  calcule?: (valeurs: Valeurs<NoInfer<K>>) => number;
  /** When present and false, the field is hidden and skipped by validation. */
  afficheSi?: (valeurs: Valeurs<NoInfer<K>>) => boolean;
}

export interface IndicatorDefinition<K extends string = string> {
  libelle: string;
  /** The figure is an amount, shown with the money format. */
  estMontant?: boolean;
  formule: (fiches: readonly Valeurs<NoInfer<K>>[]) => number;
  /** Suffix shown after a non-amount figure, separated by one space. */
  unite?: string;
}

export interface DocumentDefinition {
  id: string;
  nom: string;
  format: 'A4';
  signable: boolean;
}

export type SensTri = 'asc' | 'desc';

export interface ModuleDefinition<K extends string = string> {
  /** Stable identifier ("module1" … "module5"). */
  id: string;
  nom: string;
  nomCourt?: string;
  /** Icon name: file "icones/{icone}.svg". */
  icone: NomIcone;
  /** Database table holding the module's records; also its key in exports. */
  table: string;
  /** Name of one business object of the module ("Médicament en stock"). */
  objetCentral: string;
  champs: readonly FieldDefinition<K>[];
  /** List columns; the first is the record's reference, the first four are indexed. */
  colonnes: readonly NoInfer<K>[];
  triDefaut?: { colonne: NoInfer<K>; sens: SensTri };
  indicateurs: readonly IndicatorDefinition<K>[];
  documents: readonly DocumentDefinition[];
  parametres: readonly unknown[];
  /** Example records: field values only, computed fields absent. */
  exemples: readonly Valeurs<NoInfer<K>>[];
}

/** Fields every business record carries besides its module's own values. */
export interface ChampsCommuns {
  id: string;
  /** Identifier of the write that produced the current state. */
  op_uuid: string;
  /** Identifier of the write this state was based on ("" for a first version; absent on older records). */
  op_uuid_base?: string;
  /** 1 for a new record, stored version + 1 for each accepted upsert. */
  version_enregistrement: number;
  /** ISO 8601 UTC time of the first write; never changed afterwards. */
  cree_le: string;
  /** ISO 8601 UTC time of the last write. */
  modifie_le: string;
  est_exemple: boolean;
  est_formation: boolean;
}

/** A business record as stored in a module table. */
export type Fiche = ChampsCommuns & { [cle: string]: Valeur | undefined };

/** Deletion marker passed to collaborator devices and sync packages. */
export interface Tombstone {
  table: string;
  id: string;
  deleted_at: string;
  deleted_by: string;
  /**
   * Identity (`op_uuid`) of the version that was deleted; absent on older
   * tombstones and for ids that did not exist. A record changed since that
   * version is not deleted by the tombstone: the user decides.
   */
  op_uuid?: string;
}

/** One entry of the hash-chained audit journal. */
export interface EntreeJournal {
  id: string;
  horodatage: string;
  utilisateur: string;
  action: string;
  cible: string;
  details: string;
  hash_precedent: string;
  hash_courant: string;
}

/** Result of a verification pass over the whole journal. */
export interface ResultatVerification {
  intact: boolean;
  total: number;
  /** Position (from 0, chronological) of the first bad entry, when not intact. */
  anomalieIndex?: number;
}
