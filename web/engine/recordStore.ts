// The RecordStore: every business record of the main device, with the only
// two operations that change one (upsert `enregistrerFiche` and group delete
// `supprimerFiches`), deletion markers, example seeding, restore and the
// audit journal. Storage errors are thrown to the caller.

import { unwrap } from 'idb';
import { enTransaction, lancerRequetes, lancerRequetesBrutes, ouvrirBase, type Base } from './base';
import { catalogue, estTableModule } from './catalogue';
import { effacerExemplesDans, idExemple } from './exemples';
import { lireFichesRecentesDans, lireTableParTranchesDans } from './lecturesTable';
import { horodatageIso, nouvelUuid } from './identifiants';
import { estObjet } from './objets';
import type { ConflitPaquet } from './paquet';
import { restaurerDans } from './restauration';
import { verifierJournalEnParallele } from './verificationJournal';
import {
  deciderEcriture,
  identifiantValide,
  lectureDe,
  type AbonneFiches,
  type DemandeEcriture,
  type IssueEcriture,
  type LectureFiche,
  type OptionsEcriture,
} from './ecritureFiche';
import {
  ajouterJournalDans,
  ajouterJournalLotDans,
  ouvrirChaineJournal,
  ENTREES_AFFICHEES,
  lireJournalDans,
  lireJournalRecentDans,
  verifierJournalDans,
  type ActionJournal,
  type ContexteJournal,
  type NouvelleEntree,
} from './journal';
import {
  commeListeTombstones,
  CLE_META_TOMBSTONES,
  ecrireTombstonesDans,
  fusionnerListes,
  lireTombstonesDans,
  supprimeeParTombstone,
  tombstonesValides,
} from './tombstones';
import type { ResultatFormation, StockageFormation } from './formation';
import {
  CLE_VENTES_DEDUISENT_STOCK,
  StockDansTransaction,
  TABLE_LOTS,
  TABLE_MOUVEMENTS,
  TABLE_VENTES,
  type MouvementStock,
} from './stockVentes';
import type { EntreeJournal, Fiche, ResultatVerification, Tombstone, Valeurs } from './types';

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

/** Demands decided and queued per step of a long batch (a few tens of milliseconds of work). */
export const TRANCHE_LOT = 500;

/** An "all or nothing" batch with a refused or conflicting demand: carries every demand's outcome out of the aborted transaction. */
class RefusLot extends Error {
  constructor(readonly issues: IssueEcriture[]) {
    super('Lot refusé : rien n’a été écrit.');
  }
}

/** A deletion refused because a record is no longer the version its deleter saw. */
export class ConflitSuppression extends Error {
  constructor(
    readonly table: string,
    /** The records as stored now (null: already deleted), by id. */
    readonly actuelles: ReadonlyMap<string, Fiche | null>,
  ) {
    super('Cette fiche a changé depuis son affichage : suppression non appliquée.');
  }
}

/** A record a received tombstone would delete though it changed since: the user decides (the deletion as the bare id). */
export type ConflitTombstone = ConflitPaquet & { suppression: 'distant' };

function verifierTableModule(table: string): void {
  if (!estTableModule(table)) throw new Error(`Table inconnue : ${table}`);
}

export class RecordStore implements StockageFormation {
  private readonly contexte: ContexteJournal;
  private readonly abonnes = new Set<AbonneFiches>();

  private constructor(
    private readonly db: Base,
    horloge: () => Date,
    uuid: () => string,
    /** Opened on the browser's IndexedDB, which a Worker can open too. */
    private readonly baseDuNavigateur: boolean,
  ) {
    this.contexte = { horloge, uuid };
  }

  /** Opens the local database (creating it on first use). */
  static async ouvrir(options: OptionsRecordStore = {}): Promise<RecordStore> {
    const db = await ouvrirBase(options.fabrique);
    return new RecordStore(db, options.horloge ?? (() => new Date()), options.uuid ?? nouvelUuid, options.fabrique === undefined);
  }

  /** Closes the connection; the store must not be used afterwards. */
  fermer(): void {
    this.db.close();
  }

  // ---- Record changes -------------------------------------------------------

  /**
   * Subscribes to committed record changes (every write, delete, import,
   * restore and example seeding or erasing); returns the unsubscribe function.
   * Caches of records listen here so that none shows an old value.
   */
  abonner(abonne: AbonneFiches): () => void {
    this.abonnes.add(abonne);
    return () => this.abonnes.delete(abonne);
  }

  private signaler(table: string, ids: readonly string[] | null): void {
    if (ids !== null && ids.length === 0) return;
    for (const abonne of [...this.abonnes]) {
      try {
        abonne({ table, ids });
      } catch {
        // A failing cache must not turn a committed write into an error.
      }
    }
  }

  /**
   * The one write command of a module record (see `ecritureFiche.ts`):
   * normalises and checks the values, computes the computed fields, checks
   * that the stored record is the one the writer read, writes, journals (one
   * "CREATION" or "MODIFICATION" entry unless in training or `journal` is
   * false) and clears the record's tombstone, in one transaction; then tells
   * the subscribers. Refusals and conflicts are results, storage errors throw.
   */
  async ecrireFiche(table: string, demande: DemandeEcriture, options: OptionsEcriture): Promise<IssueEcriture> {
    const [issue] = await this.ecrireLot(table, [demande], options);
    return issue;
  }

  /**
   * The write command over several records of one table, all in one
   * transaction: the records that pass are written together, the others come
   * back refused or in conflict, each in its demand's place. A storage error
   * leaves none written. A long batch is decided, written and journalled
   * step by step (`TRANCHE_LOT` demands at a time) while the database stores
   * the previous step, and the subscribers are told once at the end.
   */
  async ecrireLot(table: string, demandes: readonly DemandeEcriture[], options: OptionsEcriture): Promise<IssueEcriture[]> {
    verifierTableModule(table);
    if (demandes.length === 0) return [];
    const formation = options.formation === true;
    const journal = !formation && options.journal !== false;
    const horloge = this.contexte.horloge();
    const contexte = { maintenant: horodatageIso(horloge), uuid: this.contexte.uuid };
    // Sales may move stock (when the option is on): never training records,
    // never writes that are not a sale made here (another device's copies,
    // example seeding: both written without journal).
    const avecStock = table === TABLE_VENTES && !formation && !options.copie && options.journal !== false;
    const tables = formation ? [table] : [table, 'journal', 'meta', ...(avecStock ? StockDansTransaction.TABLES : [])];
    const ecrites: string[] = [];
    let lotsEcrits: string[] = [];
    let issues: IssueEcriture[];
    try {
      issues = await enTransaction(this.db, tables, async (tx) => {
        const store = tx.objectStore(table);
        const brut = unwrap(store);
        const stock = avecStock ? await StockDansTransaction.ouvrir(tx, horloge) : null;
        const chaine = journal ? await ouvrirChaineJournal(tx, this.contexte) : null;
        // The stored records the demands name: one read of the table beats
        // thousands of single reads; new records (no id) need none.
        const stockees = new Map<string, Fiche>();
        const ids = [...new Set(demandes.map((d) => identifiantValide(d.valeurs.id)).filter((id): id is string => id !== null))];
        if (ids.length > 200) {
          for (const f of (await store.getAll()) as Fiche[]) stockees.set(String(f.id), f);
        } else {
          await lancerRequetes(ids, async (id) => {
            const f = (await store.get(id)) as Fiche | undefined;
            if (f) stockees.set(id, f);
          });
        }
        const resultat: IssueEcriture[] = [];
        const aEcrire: Fiche[] = [];
        // "All or nothing" with a refused demand: the remaining demands are
        // still decided (each gets its outcome), nothing more is queued, and
        // the transaction is aborted with what it had queued.
        let refus = false;
        // Each step is queued while the previous one is being stored: waiting for
        // the previous one lets the page breathe while this one is being stored.
        let precedente: Promise<unknown> = Promise.resolve();
        const enFile = async (tranche: Promise<unknown>) => {
          tranche.catch(() => undefined);
          await precedente;
          precedente = tranche;
        };
        // Written after the records (see below); never written when the batch is refused.
        const aJournaliser: NouvelleEntree[] = [];
        for (let debut = 0; debut < demandes.length; debut += TRANCHE_LOT) {
          const fiches: Fiche[] = [];
          for (const demande of demandes.slice(debut, debut + TRANCHE_LOT)) {
            const id = identifiantValide(demande.valeurs.id);
            const avant = id === null ? undefined : stockees.get(id);
            const decision = deciderEcriture(table, avant, demande, options, contexte);
            const { aEcrire: fiche, ...issue } = decision;
            if (fiche && stock) {
              const plan = await stock.planifier(fiche.id, avant, fiche, options.refuserSiManque === true);
              if (!plan.ok) {
                resultat.push({ statut: 'refusee', erreurs: { quantite: plan.message }, message: plan.message, vendables: plan.vendables });
                refus ||= options.toutOuRien === true;
                continue;
              }
            }
            resultat.push(issue as IssueEcriture);
            if (issue.statut === 'refusee' || issue.statut === 'conflit') refus ||= options.toutOuRien === true;
            if (!fiche) continue;
            // A later demand for the same id sees this one's result.
            stockees.set(fiche.id, fiche);
            fiches.push(fiche);
            if (journal) {
              aJournaliser.push({
                utilisateur: options.utilisateur,
                action: options.actionJournal ?? (decision.statut === 'ecrite' && decision.creee ? 'CREATION' : 'MODIFICATION'),
                cible: `${table}:${fiche.id}`,
                details: `version=${fiche.version_enregistrement}`,
              });
            }
          }
          if (refus) continue;
          for (const f of fiches) aEcrire.push(f);
          await enFile(lancerRequetesBrutes(fiches, (f) => brut.put(f)));
          options.progression?.(debut, demandes.length);
        }
        if (refus) throw new RefusLot(resultat);
        // The journal entries go in after the records, in the same transaction and the same
        // order: writing one table and then the other is cheaper for the database than
        // alternating between them step by step (about a tenth of a 10 000-row import).
        if (chaine) {
          for (let d = 0; d < aJournaliser.length; d += TRANCHE_LOT) await enFile(chaine.ajouter(aJournaliser.slice(d, d + TRANCHE_LOT)));
        }
        await precedente;
        options.progression?.(demandes.length, demandes.length);
        for (const f of aEcrire) ecrites.push(f.id);
        if (!formation && !options.copie && aEcrire.length > 0) {
          const tombstones = await lireTombstonesDans(tx);
          const ids = new Set(ecrites);
          const restantes = tombstones.filter((t) => !(t && t.table === table && ids.has(String(t.id))));
          if (restantes.length !== tombstones.length) await ecrireTombstonesDans(tx, restantes);
        }
        if (stock) {
          const suite = await stock.ecrire(options.utilisateur, contexte);
          if (chaine) await chaine.ajouter(suite.entrees);
          lotsEcrits = suite.lots;
        }
        return resultat;
      });
    } catch (e) {
      // "All or nothing" with a refused demand: the transaction was aborted, nothing is written.
      if (e instanceof RefusLot) return e.issues;
      throw e;
    }
    this.signaler(table, ecrites);
    this.signaler(TABLE_LOTS, lotsEcrits);
    return issues;
  }

  /**
   * Shorthand of the write command for a writer that never showed the
   * record to anyone (seeding, tests): the stored record, if any, counts as
   * the one read, values are checked by type only. Returns the stored record; a
   * refusal throws with its message.
   */
  async enregistrerFiche(table: string, valeurs: Valeurs, utilisateur: string, formation = false): Promise<Fiche> {
    const issue = await this.ecrireFiche(table, { valeurs, lu: null }, { utilisateur, formation, controle: 'types', surEtatCourant: true });
    if (issue.statut === 'ecrite' || issue.statut === 'deja_appliquee') return issue.fiche;
    if (issue.statut === 'refusee') throw new Error(issue.message);
    throw new Error('Conflit : la fiche a changé pendant son enregistrement.');
  }

  /**
   * Creates new records through the write command, all in one transaction:
   * each gets a new id and version 1. Any refused row stores none of them
   * and throws its message. Returns the stored records, in the given order.
   */
  async creerFiches(table: string, lignes: readonly Valeurs[], utilisateur: string, formation = false): Promise<Fiche[]> {
    const demandes = lignes.map((valeurs) => ({ valeurs: { ...valeurs, id: undefined, op_uuid: undefined }, lu: null }));
    const issues = await this.ecrireLot(table, demandes, { utilisateur, formation, controle: 'types', toutOuRien: true });
    const fiches: Fiche[] = [];
    for (const issue of issues) {
      if (issue.statut === 'refusee') throw new Error(issue.message);
      if (issue.statut === 'ecrite') fiches.push(issue.fiche);
    }
    return fiches;
  }

  /**
   * Group delete: one read-write transaction that deletes the ids, leaves a
   * tombstone for each (also for ids that did not exist) carrying the
   * identity of the version deleted, and appends one journal entry. Returns
   * the number of ids given. `lus`: for each id, the identity (`op_uuid`) of
   * the version the deleter saw, or null when it saw the record deleted; a
   * record stored otherwise is not deleted, nor any other of the group
   * (`ConflitSuppression` is thrown with the records as they are).
   */
  async supprimerFiches(table: string, ids: readonly string[], utilisateur: string, lus?: ReadonlyMap<string, string | null>): Promise<number> {
    verifierTableModule(table);
    if (ids.length === 0) return 0;
    const horloge = this.contexte.horloge();
    const maintenant = horodatageIso(horloge);
    const cles = ids.map((id) => String(id));
    const avecStock = table === TABLE_VENTES;
    let lotsEcrits: string[] = [];
    await enTransaction(this.db, [table, 'journal', 'meta', ...(avecStock ? StockDansTransaction.TABLES : [])], async (tx) => {
      const store = tx.objectStore(table);
      const avant = new Map<string, Fiche>();
      await lancerRequetes(cles, async (id) => {
        const f = (await store.get(id)) as Fiche | undefined;
        if (f) avant.set(id, f);
      });
      if (lus) {
        const changees = cles.filter((id) => lus.has(id) && (avant.get(id)?.op_uuid ?? null) !== lus.get(id));
        if (changees.length > 0) throw new ConflitSuppression(table, new Map(changees.map((id) => [id, avant.get(id) ?? null])));
      }
      // A deleted sale puts back what it took.
      const stock = avecStock ? await StockDansTransaction.ouvrir(tx, horloge) : null;
      const entreesStock: NouvelleEntree[] = [];
      if (stock) {
        for (const id of cles) {
          const fiche = avant.get(id);
          if (fiche) await stock.planifier(id, fiche, null, false);
        }
        const suite = await stock.ecrire(utilisateur, { maintenant, uuid: this.contexte.uuid });
        entreesStock.push(...suite.entrees);
        lotsEcrits = suite.lots;
      }
      await lancerRequetes(cles, (id) => store.delete(id));
      const nouvelles: Tombstone[] = cles.map((id) => {
        const op = avant.get(id)?.op_uuid;
        return { table, id, deleted_at: maintenant, deleted_by: String(utilisateur ?? ''), ...(typeof op === 'string' && op !== '' ? { op_uuid: op } : {}) };
      });
      await ecrireTombstonesDans(tx, fusionnerListes(await lireTombstonesDans(tx), nouvelles, horloge));
      await ajouterJournalDans(tx, this.contexte, utilisateur, 'SUPPRESSION_GROUPEE', table, `nb=${cles.length}`);
      await ajouterJournalLotDans(tx, this.contexte, entreesStock);
    });
    this.signaler(table, cles);
    this.signaler(TABLE_LOTS, lotsEcrits);
    return cles.length;
  }

  /**
   * Conflict settlement through the write command: the chosen side (with a
   * new `op_uuid`) is written over the record as stored now, based on the
   * other device's change `base`, at version `versionAuMoins` or above, with
   * its own journal action. With `lu`, only over that version (else the
   * conflict comes back as the outcome). A refusal throws its message.
   */
  async ecrireFicheArbitree(
    table: string,
    fiche: Valeurs,
    utilisateur: string,
    action: 'CONFLIT_RESOLU_LOCAL' | 'CONFLIT_RESOLU_DISTANT',
    base?: string,
    versionAuMoins?: number,
    lu?: LectureFiche | null,
  ): Promise<IssueEcriture> {
    verifierTableModule(table);
    const id = identifiantValide(fiche.id);
    let luFinal: LectureFiche | null;
    if (lu !== undefined) luFinal = lu;
    else {
      const stockee = id === null ? undefined : await this.lireFiche<Fiche>(table, id);
      luFinal = stockee ? lectureDe(stockee) : null;
    }
    const issue = await this.ecrireFiche(table, { valeurs: fiche, lu: luFinal, base, versionAuMoins }, { utilisateur, controle: 'types', actionJournal: action });
    if (issue.statut === 'refusee') throw new Error(issue.message);
    return issue;
  }

  // ---- Tombstones -------------------------------------------------------------

  /** The stored tombstone list (empty when absent or not a list). */
  async lireTombstones(): Promise<Tombstone[]> {
    const paire = (await this.db.get('meta', CLE_META_TOMBSTONES)) as Paire | undefined;
    return commeListeTombstones(paire?.valeur);
  }

  /**
   * Merges received tombstones into the stored list and returns the new list.
   * Only tombstones of module tables with a non-empty text id are kept: a
   * received list cannot push this device's real deletions out of its list.
   */
  async fusionnerTombstones(recus: readonly Tombstone[]): Promise<Tombstone[]> {
    const valides = tombstonesValides(recus);
    const horloge = this.contexte.horloge();
    return enTransaction(this.db, ['meta'], async (tx) => {
      const liste = fusionnerListes(await lireTombstonesDans(tx), valides, horloge);
      await ecrireTombstonesDans(tx, liste);
      return liste;
    });
  }

  /**
   * Deletes the records designated by received tombstones (module tables and
   * text ids only), in one transaction per table, merges those tombstones
   * into the stored list and returns how many records were deleted. A record
   * changed since the version a tombstone deleted (another identity; for an
   * older tombstone without one, changed after the deletion time) is not
   * deleted: it comes back as a deletion conflict, and its tombstone is not
   * kept until the user decides.
   */
  async appliquerTombstones(recus: readonly Tombstone[], utilisateur: string): Promise<{ supprimes: number; conflits: ConflitTombstone[] }> {
    const valides = tombstonesValides(recus);
    if (valides.length === 0) return { supprimes: 0, conflits: [] };
    let supprimes = 0;
    const conflits: ConflitTombstone[] = [];
    const parTable = new Map<string, Tombstone[]>();
    for (const t of valides) parTable.set(t.table, [...(parTable.get(t.table) ?? []), t]);
    for (const [table, tombstones] of parTable) {
      const { effaces, changees } = await enTransaction(this.db, [table], async (tx) => {
        const store = tx.objectStore(table);
        const effaces: string[] = [];
        const changees: Fiche[] = [];
        await lancerRequetes(tombstones, async (t) => {
          const locale = (await store.get(t.id)) as Fiche | undefined;
          if (!locale) return;
          if (supprimeeParTombstone(locale, t)) effaces.push(t.id);
          else changees.push(locale);
        });
        await lancerRequetes(effaces, (id) => store.delete(id));
        return { effaces, changees };
      });
      supprimes += effaces.length;
      for (const locale of changees) conflits.push({ table, id: locale.id, local: locale, distant: { id: locale.id }, source: 'paquet', suppression: 'distant' });
      this.signaler(table, effaces);
    }
    const enConflit = new Set(conflits.map((c) => `${c.table}|${c.id}`));
    await this.fusionnerTombstones(valides.filter((t) => !enConflit.has(`${t.table}|${t.id}`)));
    if (supprimes > 0) await this.ajouterJournal(utilisateur, 'SYNC_TOMBSTONES', 'sync_locale', `nb=${supprimes}`);
    return { supprimes, conflits };
  }

  // ---- Examples and restore ---------------------------------------------------

  /**
   * Seeds the catalogue's examples ("ex-{module}-{n}"), skipping those whose
   * id already exists, then appends one journal entry. Returns the number
   * of records created.
   */
  async genererExemples(utilisateur: string): Promise<number> {
    let crees = 0;
    for (const module of catalogue) {
      const demandes = module.exemples.map((exemple, i) => {
        const id = idExemple(module.id, i + 1);
        return { valeurs: { ...exemple, id, op_uuid: `op-${id}`, est_exemple: true }, lu: null };
      });
      const issues = await this.ecrireLot(module.table, demandes, { utilisateur, journal: false, controle: 'types' });
      crees += issues.filter((i) => i.statut === 'ecrite').length;
    }
    await this.ajouterJournal(utilisateur, 'GENERATION_EXEMPLES', 'tous_modules', `nb=${crees}`);
    return crees;
  }

  /** Deletes every record whose `est_exemple` is exactly true (no tombstones). */
  async effacerExemples(utilisateur: string): Promise<number> {
    const effaces = await effacerExemplesDans(this.db);
    for (const module of catalogue) this.signaler(module.table, null);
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
    for (const module of catalogue) this.signaler(module.table, null);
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

  /**
   * Checks the whole hash chain: on the browser's own database, half of it
   * in the journal Worker (see `verificationJournal.ts`).
   */
  verifierJournal(): Promise<ResultatVerification> {
    return this.baseDuNavigateur ? verifierJournalEnParallele(this.db) : verifierJournalDans(this.db);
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

  /**
   * The most recently created records of a module table whose training flag
   * equals `formation`, newest first: at most `nombre`, found among the
   * `examen` newest records (creation-date index).
   */
  async lireFichesRecentes(table: string, nombre: number, formation = false, examen = 20 * nombre): Promise<Fiche[]> {
    verifierTableModule(table);
    return lireFichesRecentesDans(this.db, table, nombre, formation, examen);
  }

  /**
   * All records of a table, read in slices of `taille` within one transaction;
   * `surTranche` hears how many are read after each slice.
   */
  async lireTableParTranches(table: string, taille: number, surTranche?: (lues: number, total: number) => void): Promise<Fiche[]> {
    this.verifierTable(table);
    return lireTableParTranchesDans(this.db, table, taille, surTranche);
  }

  /** Every record of several tables, read in one transaction (one consistent state). */
  async lireTablesEnsemble(tables: readonly string[]): Promise<Record<string, Fiche[]>> {
    for (const t of tables) this.verifierTable(t);
    const tx = this.db.transaction([...tables], 'readonly');
    const lues = await Promise.all(tables.map((t) => tx.objectStore(t).getAll()));
    await tx.done;
    return Object.fromEntries(tables.map((t, i) => [t, lues[i] as Fiche[]]));
  }

  /**
   * Tells the subscribers that records changed through another connection to
   * the same database (the backup Worker's restore): every module table, or
   * the one given, is to be read again.
   */
  annoncerChangements(table?: string): void {
    for (const module of catalogue) if (table === undefined || module.table === table) this.signaler(module.table, null);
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
    await enTransaction(this.db, ['parametres'], (tx) => tx.objectStore('parametres').put({ cle, valeur }));
  }

  /** Stores one setting and its journal entry in one transaction. */
  async ecrireParametreJournalise(
    cle: string,
    valeur: unknown,
    utilisateur: string,
    action: ActionJournal,
    details: string,
  ): Promise<void> {
    await enTransaction(this.db, ['parametres', 'journal'], async (tx) => {
      await tx.objectStore('parametres').put({ cle, valeur });
      await ajouterJournalDans(tx, this.contexte, utilisateur, action, cle, details);
    });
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
    await enTransaction(this.db, ['meta'], (tx) => tx.objectStore('meta').put({ cle, valeur }));
  }

  // ---- Stock that follows sales ------------------------------------------------------

  /** Whether saving a sale moves the stock of its lots (off unless the owner turned it on). */
  async ventesDeduisentStock(): Promise<boolean> {
    return (await this.lireParametre(CLE_VENTES_DEDUISENT_STOCK)) === true;
  }

  /** Turns the option on or off, with a journal entry in the same transaction. */
  async reglerVentesDeduisentStock(actif: boolean, utilisateur: string): Promise<void> {
    await enTransaction(this.db, ['parametres', 'journal'], async (tx) => {
      await tx.objectStore('parametres').put({ cle: CLE_VENTES_DEDUISENT_STOCK, valeur: actif });
      await ajouterJournalDans(tx, this.contexte, utilisateur, 'MAJ_PARAMETRES', CLE_VENTES_DEDUISENT_STOCK, actif ? 'actif' : 'inactif');
    });
  }

  /** The stock movements of one lot or one sale, oldest first. */
  async lireMouvementsStock(selon: { lot: string } | { vente: string }): Promise<MouvementStock[]> {
    const [index, cle] = 'lot' in selon ? ['lot_id', selon.lot] : ['vente_id', selon.vente];
    const liste = (await this.db.getAllFromIndex(TABLE_MOUVEMENTS, index, cle)) as MouvementStock[];
    return liste.sort((a, b) => a.horodatage.localeCompare(b.horodatage));
  }

  // ---- Training results -------------------------------------------------------------

  /** Every stored training result (all learners). */
  async lireResultatsFormation(): Promise<ResultatFormation[]> {
    return (await this.db.getAll('formation')) as ResultatFormation[];
  }

  /** Stores one learner's result for one module (replacing the previous one). */
  async enregistrerResultatFormation(resultat: ResultatFormation): Promise<void> {
    await enTransaction(this.db, ['formation'], (tx) => tx.objectStore('formation').put({ ...resultat }));
  }
}

/** Opens the store on the browser's IndexedDB (or the given factory). */
export function ouvrirRecordStore(options: OptionsRecordStore = {}): Promise<RecordStore> {
  return RecordStore.ouvrir(options);
}
