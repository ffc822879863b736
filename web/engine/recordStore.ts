// The RecordStore: every business record of the main device, with the only
// two operations that change one (upsert `enregistrerFiche` and group delete
// `supprimerFiches`), deletion markers, example seeding, restore and the
// audit journal. Storage errors are thrown to the caller.

import { enTransaction, lancerRequetes, ouvrirBase, type Base } from './base';
import { estTableModule } from './catalogue';
import { effacerExemplesDans, genererExemplesDans } from './exemples';
import { horodatageIso, nouvelUuid } from './identifiants';
import { estObjet } from './objets';
import { restaurerDans } from './restauration';
import {
  ajouterJournalDans,
  ajouterJournalLotDans,
  ENTREES_AFFICHEES,
  lireJournalDans,
  lireJournalRecentDans,
  verifierJournalDans,
  type ActionJournal,
  type ContexteJournal,
} from './journal';
import {
  commeListeTombstones,
  CLE_META_TOMBSTONES,
  ecrireTombstonesDans,
  fusionnerListes,
  lireTombstonesDans,
} from './tombstones';
import type { ResultatFormation, StockageFormation } from './formation';
import type { EntreeJournal, Fiche, ResultatVerification, Tombstone, Valeur, Valeurs } from './types';

export interface OptionsRecordStore {
  /** Database factory; the browser's IndexedDB by default. */
  fabrique?: IDBFactory;
  /** Source of the current time (tests fix it). */
  horloge?: () => Date;
  /** Source of new UUIDs (tests fix it). */
  uuid?: () => string;
}

/** A `cle`/`valeur` pair of the `parametres` and `meta` tables. */
export interface Paire<V = unknown> {
  cle: string;
  valeur: V;
}

export interface ResultatRestauration {
  tablesRestaurees: number;
  lignesRestaurees: number;
  /** The restored organisation profile, or null when the document had none. */
  structure: Record<string, unknown> | null;
}

/** Key of the organisation profile in `parametres`. */
export const CLE_STRUCTURE = 'structure';

function verifierTableModule(table: string): void {
  if (!estTableModule(table)) throw new Error(`Table inconnue : ${table}`);
}

/** A given identifier as text, or null when absent or empty. */
function identifiantDonne(valeur: unknown): string | null {
  if (valeur === undefined || valeur === null) return null;
  const texte = String(valeur);
  return texte === '' ? null : texte;
}

export class RecordStore implements StockageFormation {
  private readonly contexte: ContexteJournal;

  private constructor(
    private readonly db: Base,
    horloge: () => Date,
    uuid: () => string,
  ) {
    this.contexte = { horloge, uuid };
  }

  /** Opens the local database (creating it on first use). */
  static async ouvrir(options: OptionsRecordStore = {}): Promise<RecordStore> {
    const db = await ouvrirBase(options.fabrique);
    return new RecordStore(db, options.horloge ?? (() => new Date()), options.uuid ?? nouvelUuid);
  }

  /** Closes the connection; the store must not be used afterwards. */
  fermer(): void {
    this.db.close();
  }

  private maintenant(): string {
    return horodatageIso(this.contexte.horloge());
  }

  // ---- Record changes -------------------------------------------------------

  /**
   * Upsert: one read-write transaction over the module table, `journal` and
   * `meta`. A write whose `op_uuid` equals the stored one was already applied
   * and returns the stored record unchanged. Given values are laid over the
   * stored ones; the common fields are set by the store. In training mode the
   * tombstones and the journal are left alone.
   */
  async enregistrerFiche(table: string, valeurs: Valeurs, utilisateur: string, formation = false): Promise<Fiche> {
    verifierTableModule(table);
    const maintenant = this.maintenant();
    const id = identifiantDonne(valeurs.id) ?? this.contexte.uuid();
    const opUuid = identifiantDonne(valeurs.op_uuid) ?? this.contexte.uuid();
    return enTransaction(this.db, [table, 'journal', 'meta'], async (tx) => {
      const store = tx.objectStore(table);
      const stockee = (await store.get(id)) as Fiche | undefined;
      if (stockee && stockee.op_uuid === opUuid) return stockee;

      const fiche: Record<string, Valeur | undefined> = { ...stockee };
      for (const [cle, v] of Object.entries(valeurs)) if (v !== undefined) fiche[cle] = v;
      const versionStockee = Number(stockee?.version_enregistrement);
      const nouvelle = {
        ...fiche,
        id,
        op_uuid: opUuid,
        version_enregistrement: (Number.isFinite(versionStockee) ? versionStockee : 0) + 1,
        cree_le: typeof stockee?.cree_le === 'string' && stockee.cree_le !== '' ? stockee.cree_le : maintenant,
        modifie_le: maintenant,
        est_exemple: typeof fiche.est_exemple === 'boolean' ? fiche.est_exemple : false,
        est_formation: formation,
      } as Fiche;
      await store.put(nouvelle);

      if (!formation) {
        const tombstones = await lireTombstonesDans(tx);
        const restantes = tombstones.filter((t) => !(t && t.table === table && t.id === id));
        if (restantes.length !== tombstones.length) await ecrireTombstonesDans(tx, restantes);
        await ajouterJournalDans(
          tx,
          this.contexte,
          utilisateur,
          stockee ? 'MODIFICATION' : 'CREATION',
          `${table}:${id}`,
          `version=${nouvelle.version_enregistrement}`,
        );
      }
      return nouvelle;
    });
  }

  /**
   * Creates new records, all in one read-write transaction over the module
   * table and `journal`: each gets a new id, version 1 and one "CREATION"
   * journal entry (none in training mode), and a failure anywhere leaves
   * none of them stored. Given common fields are replaced; the new ids have
   * no tombstone to clear. Returns the stored records, in the given order.
   */
  async creerFiches(table: string, lignes: readonly Valeurs[], utilisateur: string, formation = false): Promise<Fiche[]> {
    verifierTableModule(table);
    if (lignes.length === 0) return [];
    const maintenant = this.maintenant();
    const fiches = lignes.map((valeurs) => {
      const fiche: Record<string, Valeur> = {};
      for (const [cle, v] of Object.entries(valeurs)) if (v !== undefined) fiche[cle] = v;
      return {
        ...fiche,
        id: this.contexte.uuid(),
        op_uuid: this.contexte.uuid(),
        version_enregistrement: 1,
        cree_le: maintenant,
        modifie_le: maintenant,
        est_exemple: typeof fiche.est_exemple === 'boolean' ? fiche.est_exemple : false,
        est_formation: formation,
      } as Fiche;
    });
    await enTransaction(this.db, [table, 'journal'], async (tx) => {
      const store = tx.objectStore(table);
      await lancerRequetes(fiches, (f) => store.add(f));
      if (!formation) {
        await ajouterJournalLotDans(
          tx,
          this.contexte,
          fiches.map((f) => ({ utilisateur, action: 'CREATION', cible: `${table}:${f.id}`, details: 'version=1' })),
        );
      }
    });
    return fiches;
  }

  /**
   * Group delete: one read-write transaction that deletes the ids, leaves a
   * tombstone for each (also for ids that did not exist) and appends one
   * journal entry. Returns the number of ids given.
   */
  async supprimerFiches(table: string, ids: readonly string[], utilisateur: string): Promise<number> {
    verifierTableModule(table);
    if (ids.length === 0) return 0;
    const maintenant = this.maintenant();
    const cles = ids.map((id) => String(id));
    await enTransaction(this.db, [table, 'journal', 'meta'], async (tx) => {
      const store = tx.objectStore(table);
      await lancerRequetes(cles, (id) => store.delete(id));
      const nouvelles: Tombstone[] = cles.map((id) => ({
        table,
        id,
        deleted_at: maintenant,
        deleted_by: String(utilisateur ?? ''),
      }));
      await ecrireTombstonesDans(tx, fusionnerListes(await lireTombstonesDans(tx), nouvelles));
      await ajouterJournalDans(tx, this.contexte, utilisateur, 'SUPPRESSION_GROUPEE', table, `nb=${cles.length}`);
    });
    return cles.length;
  }

  /**
   * Conflict settlement: puts the chosen record as it is (no upsert rules, no
   * tombstone handling), replacing the record with the same `id`, and
   * appends its journal entry, in one transaction.
   */
  async ecrireFicheArbitree(
    table: string,
    fiche: Fiche,
    utilisateur: string,
    action: 'CONFLIT_RESOLU_LOCAL' | 'CONFLIT_RESOLU_DISTANT',
  ): Promise<void> {
    verifierTableModule(table);
    await enTransaction(this.db, [table, 'journal'], async (tx) => {
      await tx.objectStore(table).put(fiche);
      await ajouterJournalDans(tx, this.contexte, utilisateur, action, `${table}:${fiche.id}`, `version=${fiche.version_enregistrement}`);
    });
  }

  /**
   * Writes records exactly as given (their ids, versions, times and flags),
   * replacing those with the same `id`, in one transaction over the module
   * table: no upsert rules, no journal entry, tombstones untouched. Used for
   * the records a sync package brings, which are another device's versions.
   */
  async ecrireFichesTelles(table: string, fiches: readonly Fiche[]): Promise<void> {
    verifierTableModule(table);
    if (fiches.length === 0) return;
    await enTransaction(this.db, [table], async (tx) => {
      const store = tx.objectStore(table);
      await lancerRequetes(fiches, (f) => store.put(f));
    });
  }

  // ---- Tombstones -------------------------------------------------------------

  /** The stored tombstone list (empty when absent or not a list). */
  async lireTombstones(): Promise<Tombstone[]> {
    const paire = (await this.db.get('meta', CLE_META_TOMBSTONES)) as Paire | undefined;
    return commeListeTombstones(paire?.valeur);
  }

  /** Merges received tombstones into the stored list and returns the new list. */
  async fusionnerTombstones(recus: readonly Tombstone[]): Promise<Tombstone[]> {
    return enTransaction(this.db, ['meta'], async (tx) => {
      const liste = fusionnerListes(await lireTombstonesDans(tx), recus);
      await ecrireTombstonesDans(tx, liste);
      return liste;
    });
  }

  /**
   * Deletes the records designated by received tombstones (each deletion is
   * stored as it happens), merges all of them into the stored list and
   * returns how many records were deleted.
   */
  async appliquerTombstones(recus: readonly Tombstone[], utilisateur: string): Promise<number> {
    if (recus.length === 0) return 0;
    let supprimes = 0;
    for (const t of recus) {
      if (!t || !estTableModule(t.table) || t.id === undefined || t.id === null || String(t.id) === '') continue;
      const id = String(t.id);
      const existait = await enTransaction(this.db, [t.table], async (tx) => {
        const store = tx.objectStore(t.table);
        if ((await store.getKey(id)) === undefined) return false;
        await store.delete(id);
        return true;
      });
      if (existait) supprimes += 1;
    }
    await this.fusionnerTombstones(recus);
    if (supprimes > 0) await this.ajouterJournal(utilisateur, 'SYNC_TOMBSTONES', 'sync_locale', `nb=${supprimes}`);
    return supprimes;
  }

  // ---- Examples and restore ---------------------------------------------------

  /**
   * Seeds the catalogue's examples ("ex-{module}-{n}"), skipping those whose
   * id already exists, then appends one journal entry. Returns the number
   * of records created.
   */
  async genererExemples(utilisateur: string): Promise<number> {
    const crees = await genererExemplesDans(this.db, this.maintenant());
    await this.ajouterJournal(utilisateur, 'GENERATION_EXEMPLES', 'tous_modules', `nb=${crees}`);
    return crees;
  }

  /** Deletes every record whose `est_exemple` is exactly true (no tombstones). */
  async effacerExemples(utilisateur: string): Promise<number> {
    const effaces = await effacerExemplesDans(this.db);
    await this.ajouterJournal(utilisateur, 'EFFACEMENT_EXEMPLES', 'tous_modules', `nb=${effaces}`);
    return effaces;
  }

  /**
   * Replaces each module table present (as a list) in a decrypted export
   * document with its rows, unchanged, and the organisation profile when the
   * document has one, and journals the restore, all in one transaction.
   * Accounts, journal, tombstones and training results are left alone.
   */
  async restaurerTables(document: unknown, utilisateur: string): Promise<ResultatRestauration> {
    const doc = estObjet(document) ? document : {};
    const bilan = await restaurerDans(this.db, doc, this.contexte, utilisateur, CLE_STRUCTURE);
    return { tablesRestaurees: bilan.tables, lignesRestaurees: bilan.lignes, structure: bilan.structure };
  }

  // ---- First set-up -------------------------------------------------------------

  /**
   * First set-up of the device: the owner account, the organisation profile
   * and the "INITIALISATION" journal entry in one transaction, so that they
   * are stored together or not at all and a failed attempt can simply be
   * retried. Returns false, writing nothing, when an account already exists
   * (two assistants finishing at once cannot both create an owner).
   */
  async initialiserAppareil(compte: object, structure: unknown, utilisateur: string, details: string): Promise<boolean> {
    return enTransaction(this.db, ['comptes', 'parametres', 'journal'], async (tx) => {
      const comptes = tx.objectStore('comptes');
      if ((await comptes.count()) > 0) return false;
      await comptes.add(compte);
      await tx.objectStore('parametres').put({ cle: CLE_STRUCTURE, valeur: structure });
      await ajouterJournalDans(tx, this.contexte, utilisateur, 'INITIALISATION', 'appareil_maitre', details);
      return true;
    });
  }

  // ---- Journal ------------------------------------------------------------------

  /** Appends one journal entry in a transaction of its own and returns it. */
  async ajouterJournal(
    utilisateur: string,
    action: ActionJournal | string,
    cible: string,
    details: string,
  ): Promise<EntreeJournal> {
    return enTransaction(this.db, ['journal'], (tx) =>
      ajouterJournalDans(tx, this.contexte, utilisateur, action, cible, details),
    );
  }

  /** Checks the whole hash chain. */
  verifierJournal(): Promise<ResultatVerification> {
    return verifierJournalDans(this.db);
  }

  /** The latest entries (80 by default), newest first. */
  lireJournalRecent(nombre: number = ENTREES_AFFICHEES): Promise<EntreeJournal[]> {
    return lireJournalRecentDans(this.db, nombre);
  }

  /** Every entry, in chain order. */
  lireJournal(): Promise<EntreeJournal[]> {
    return lireJournalDans(this.db);
  }

  // ---- Plain reads and settings ---------------------------------------------------

  private verifierTable(table: string): void {
    if (!this.db.objectStoreNames.contains(table)) throw new Error(`Table inconnue : ${table}`);
  }

  /** All records of a table. */
  async lireTable<T = Fiche>(table: string): Promise<T[]> {
    this.verifierTable(table);
    return (await this.db.getAll(table)) as T[];
  }

  /** One record by `id`, or undefined. */
  async lireFiche<T = Fiche>(table: string, id: string): Promise<T | undefined> {
    this.verifierTable(table);
    return (await this.db.get(table, id)) as T | undefined;
  }

  /** Number of records of a table. */
  async compterFiches(table: string): Promise<number> {
    this.verifierTable(table);
    return this.db.count(table);
  }

  /** Team accounts. */
  async lireComptes<T = Record<string, unknown>>(): Promise<T[]> {
    return (await this.db.getAll('comptes')) as T[];
  }

  /** All `parametres` pairs. */
  async lireParametres(): Promise<Paire[]> {
    return (await this.db.getAll('parametres')) as Paire[];
  }

  /** The value of one setting, or undefined. */
  async lireParametre<V = unknown>(cle: string): Promise<V | undefined> {
    return ((await this.db.get('parametres', cle)) as Paire<V> | undefined)?.valeur;
  }

  /** Stores one setting (replacing the current value). */
  async ecrireParametre(cle: string, valeur: unknown): Promise<void> {
    await this.db.put('parametres', { cle, valeur });
  }

  /** All `meta` pairs. */
  async lireMetas(): Promise<Paire[]> {
    return (await this.db.getAll('meta')) as Paire[];
  }

  /** The value of one internal `meta` key, or undefined. */
  async lireMeta<V = unknown>(cle: string): Promise<V | undefined> {
    return ((await this.db.get('meta', cle)) as Paire<V> | undefined)?.valeur;
  }

  /** Stores one internal `meta` value (replacing the current one). */
  async ecrireMeta(cle: string, valeur: unknown): Promise<void> {
    await this.db.put('meta', { cle, valeur });
  }

  // ---- Training results -------------------------------------------------------------

  /** Every stored training result (all learners). */
  async lireResultatsFormation(): Promise<ResultatFormation[]> {
    return (await this.db.getAll('formation')) as ResultatFormation[];
  }

  /** Stores one learner's result for one module (replacing the previous one). */
  async enregistrerResultatFormation(resultat: ResultatFormation): Promise<void> {
    await this.db.put('formation', { ...resultat });
  }
}

/** Opens the store on the browser's IndexedDB (or the given factory). */
export function ouvrirRecordStore(options: OptionsRecordStore = {}): Promise<RecordStore> {
  return RecordStore.ouvrir(options);
}
