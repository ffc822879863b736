// The copy of the main device's data published to the collaboration server.
// The module tables are kept in memory with their JSON text, and a table is
// read again only when it may have changed: the tip of the audit journal and
// the record counts say whether anything changed, and the journal entries
// written since the last build say which records (every non-training write
// appends one). The small parts (accounts, invitations, profile, tombstones)
// are read at each build.

import { catalogue, type Fiche, type RecordStore } from '../engine';
import type { Structure } from '../access';
import { adopterStructure } from '../access';
import { CLE_STRUCTURE } from '../engine';
import { commeListeInvitations, expirationMs, type Invitation, CLE_INVITATIONS } from './invitations';
import { listeConflitsPrincipale } from './conflits';
import { comptesAvecRetours } from './retoursTelephones';

export interface IdentiteApplication {
  nom: string;
  version: string;
  identifiantPaquet: string;
}

/** Journal actions that never touch a module record. */
const ACTIONS_SANS_FICHE = new Set([
  'MAJ_PARAMETRES',
  'DEMARRAGE_WIFI_LOCAL',
  'ARRET_WIFI_LOCAL',
  'AJOUT_COLLABORATEUR',
  'REVOCATION_COLLAB',
  'REACTIVATION_COLLAB',
  'REVOCATION_APPAREIL_WIFI',
  'INVITATION_VALIDEE',
  'CHANGEMENT_ACCES',
  'SAUVEGARDE_AUTOMATIQUE',
  'ECHEC_SAUVEGARDE_AUTOMATIQUE',
  'CHANGEMENT_WIFI_REFUSE',
  'CHANGEMENT_WIFI_ECARTE',
  'CHANGEMENT_WIFI_REMIS',
]);

/** With the journal unchanged, the record counts are checked at every this many builds. */
const VERIFICATION_NOMBRES = 15;

/** How many journal entries are examined before giving up and reading every table again. */
const ENTREES_EXAMINEES = 400;

/** Records per slice of a table's JSON text: a change decodes and re-encodes one slice only. */
const TAILLE_TRANCHE = 500;

/**
 * One module table held in memory as JSON text only, by slices of records: a change re-encodes
 * its slice alone, and no record is kept as an object (50 000 sales as objects weigh several
 * times their text). The whole text is joined when asked for and never kept.
 */
class TableEnMemoire {
  /** Each slice's records as JSON text, comma-separated, without brackets. */
  private tranches: string[] = [];
  /** Records per slice. */
  private tailles: number[] = [];
  /** Slices opened for a read or a change, as records: encoded again by `json()`. */
  private readonly ouvertes = new Map<number, Fiche[]>();
  /** The slice of each record. */
  private readonly position = new Map<string, number>();
  /** A record was set or removed since `vue()` was last called. */
  private change = true;

  constructor(
    fiches: readonly Fiche[],
    /** Stored record count (training records included) when last checked. */
    public nombre: number,
  ) {
    for (const f of fiches) {
      const id = String(f.id);
      if (this.position.has(id)) {
        this.poser(id, f);
        continue;
      }
      const t = this.trancheLibre();
      const texte = JSON.stringify(f);
      this.tranches[t] = this.tailles[t] === 0 ? texte : `${this.tranches[t]},${texte}`;
      this.tailles[t] += 1;
      this.position.set(id, t);
    }
  }

  get taille(): number {
    return this.position.size;
  }

  a(id: string): boolean {
    return this.position.has(id);
  }

  /** The last slice when it has room, else a new empty one. */
  private trancheLibre(): number {
    const derniere = this.tranches.length - 1;
    if (derniere >= 0 && this.tailles[derniere] < TAILLE_TRANCHE) return derniere;
    this.tranches.push('');
    this.tailles.push(0);
    return derniere + 1;
  }

  private ouvrir(t: number): Fiche[] {
    let fiches = this.ouvertes.get(t);
    if (!fiches) {
      const texte = this.tranches[t];
      fiches = texte === '' ? [] : (JSON.parse(`[${texte}]`) as Fiche[]);
      this.ouvertes.set(t, fiches);
    }
    return fiches;
  }

  fiche(id: string): Fiche | undefined {
    const t = this.position.get(id);
    return t === undefined ? undefined : this.ouvrir(t).find((f) => String(f.id) === id);
  }

  poser(id: string, f: Fiche): void {
    const t = this.position.get(id);
    if (t === undefined) {
      const derniere = this.trancheLibre();
      this.ouvrir(derniere).push(f);
      this.tailles[derniere] += 1;
      this.position.set(id, derniere);
    } else {
      const fiches = this.ouvrir(t);
      const i = fiches.findIndex((x) => String(x.id) === id);
      if (i >= 0) fiches[i] = f;
      else fiches.push(f);
    }
    this.change = true;
  }

  retirer(id: string): void {
    const t = this.position.get(id);
    if (t === undefined) return;
    const fiches = this.ouvrir(t);
    const i = fiches.findIndex((x) => String(x.id) === id);
    if (i >= 0) fiches.splice(i, 1);
    this.tailles[t] -= 1;
    this.position.delete(id);
    this.change = true;
  }

  json(): string {
    for (const [t, fiches] of this.ouvertes) this.tranches[t] = fiches.map((f) => JSON.stringify(f)).join(',');
    this.ouvertes.clear();
    return `[${this.tranches.filter((t) => t !== '').join(',')}]`;
  }

  /** True when a record was set or removed since the last call. */
  vue(): boolean {
    const change = this.change;
    this.change = false;
    return change;
  }
}

/** Changes found in the journal since the last build; null when every table must be read. */
interface Changements {
  fiches: Map<string, Set<string>>;
  tables: Set<string>;
}

export class CacheTables {
  private tip: string | null = null;
  private readonly tables = new Map<string, TableEnMemoire>();
  /** Grows whenever a table's content changes: the same generation means the same `tables` text. */
  generation = 0;
  private constructions = 0;
  /** Number of full table reads done (for measurements and tests). */
  lecturesCompletes = 0;
  /** The small parts of the last snapshot built, around its tables. */
  dernier: { debut: string; fin: string } | null = null;
  /**
   * Records changed since the last publication (taken by `prendreEcarts`), per table; null
   * when a table was read whole since: only the whole text says what changed then.
   */
  private ecarts: Map<string, Set<string>> | null = null;

  /** Records the engine reported changed since the last build (null: the whole table). */
  private readonly signales = new Map<string, Set<string> | null>();

  constructor(private readonly store: RecordStore) {
    store.abonner(({ table, ids }) => {
      const connus = this.signales.get(table);
      if (ids === null || connus === null) this.signales.set(table, null);
      else this.signales.set(table, new Set([...(connus ?? []), ...ids]));
    });
  }

  /** Forgets everything: the next build reads every table. */
  oublier(): void {
    this.tip = null;
    this.tables.clear();
    this.generation += 1;
    this.dernier = null;
    this.ecarts = null;
  }

  private async lireTableComplete(table: string, nombre: number): Promise<void> {
    const fiches = (await this.store.lireTable<Fiche>(table)).filter((f) => f.est_formation !== true);
    this.tables.set(table, new TableEnMemoire(fiches, nombre));
    this.lecturesCompletes += 1;
    this.ecarts = null;
  }

  private noterEcart(table: string, id: string): void {
    if (this.ecarts === null) return;
    const ids = this.ecarts.get(table) ?? new Set<string>();
    ids.add(id);
    this.ecarts.set(table, ids);
  }

  /**
   * A record to state again at the next publication even when it did not change here: a
   * phone's change pulled and refused (conflict) is still laid over the server's copy.
   */
  restater(table: string, id: string): void {
    this.noterEcart(table, id);
  }

  /**
   * The records changed since the last call, and a fresh count from now on; null when only
   * the whole text can tell (first build, a table read whole).
   */
  prendreEcarts(): Map<string, Set<string>> | null {
    const pris = this.ecarts;
    this.ecarts = new Map();
    return pris;
  }

  /**
   * The changes of `ecarts` as the host's publication of changes takes them: per table the
   * records held now ("poser") and the ids no longer held ("retirer"), with the last build's
   * small parts. Null without a build yet.
   */
  changementsJson(ecarts: ReadonlyMap<string, ReadonlySet<string>>): string | null {
    const d = this.dernier;
    if (!d) return null;
    const parties: string[] = [];
    for (const [table, ids] of ecarts) {
      const t = this.tables.get(table);
      const poser: string[] = [];
      const retirer: string[] = [];
      for (const id of ids) {
        const f = t?.fiche(id);
        if (f) poser.push(JSON.stringify(f));
        else retirer.push(JSON.stringify(id));
      }
      parties.push(`${JSON.stringify(table)}:{"poser":[${poser.join(',')}],"retirer":[${retirer.join(',')}]}`);
    }
    return `${d.debut},"changements":{${parties.join(',')}}${d.fin}`;
  }

  private async changementsDepuis(ancien: string): Promise<Changements | null> {
    const recentes = await this.store.lireJournalRecent(ENTREES_EXAMINEES);
    const changements: Changements = { fiches: new Map(), tables: new Set() };
    for (const e of recentes) {
      if (e.id === ancien) return changements;
      if (ACTIONS_SANS_FICHE.has(e.action)) continue;
      if (e.action === 'CREATION' || e.action === 'MODIFICATION') {
        const i = e.cible.indexOf(':');
        if (i <= 0) return null;
        const table = e.cible.slice(0, i);
        const ids = changements.fiches.get(table) ?? new Set<string>();
        ids.add(e.cible.slice(i + 1));
        changements.fiches.set(table, ids);
      } else if (e.action === 'SUPPRESSION_GROUPEE') {
        changements.tables.add(e.cible);
      } else {
        return null;
      }
    }
    return null;
  }

  /** The `tables` object of the snapshot as JSON text, in catalogue order. */
  async tablesJson(): Promise<string> {
    await this.actualiser();
    return this.texteTables();
  }

  /** The `tables` text of what is held now (joined from the slices, not kept). */
  texteTables(): string {
    const parties: string[] = [];
    for (const m of catalogue) {
      const t = this.tables.get(m.table);
      if (t) parties.push(`${JSON.stringify(m.table)}:${t.json()}`);
    }
    return `{${parties.join(',')}}`;
  }

  /**
   * Brings the held tables up to the database: a table is read whole only when the journal and
   * the counts cannot say what changed. Returns the generation of what is held.
   */
  async actualiser(): Promise<number> {
    const [dernier] = await this.store.lireJournalRecent(1);
    const tip = dernier ? dernier.id : '';
    // Counting a big table costs tens of milliseconds: with the journal unchanged
    // the counts (which catch unjournalled writes) are checked only now and then.
    this.constructions += 1;
    const signales = new Map(this.signales);
    this.signales.clear();
    const inchange = this.tip !== null && tip === this.tip && signales.size === 0;
    if (inchange && this.constructions % VERIFICATION_NOMBRES !== 0) return this.generation;
    const nombres = new Map<string, number>();
    for (const m of catalogue) nombres.set(m.table, await this.store.compterFiches(m.table));

    let changements: Changements | null = { fiches: new Map(), tables: new Set() };
    if (this.tip === null) changements = null;
    else if (tip !== this.tip) changements = await this.changementsDepuis(this.tip);
    // Writes reported by the engine (unjournalled ones among them: package
    // imports, restores) are read again like journalled ones.
    if (changements !== null) {
      for (const [table, ids] of signales) {
        if (ids === null) changements.tables.add(table);
        else {
          changements.fiches.set(table, new Set([...(changements.fiches.get(table) ?? []), ...ids]));
          // A deletion journalled by table only was reported with its ids: those are read again
          // (and the count below still catches anything else).
          changements.tables.delete(table);
        }
      }
    }

    for (const m of catalogue) {
      const nombre = nombres.get(m.table) ?? 0;
      const connue = this.tables.get(m.table);
      if (!connue || changements === null || changements.tables.has(m.table)) {
        await this.lireTableComplete(m.table, nombre);
        continue;
      }
      const ids = changements.fiches.get(m.table);
      let ecartAttendu = 0;
      if (ids) {
        for (const id of ids) {
          this.noterEcart(m.table, id);
          const avant = connue.a(id);
          const f = await this.store.lireFiche<Fiche>(m.table, id);
          if (f && f.est_formation !== true) connue.poser(id, f);
          else connue.retirer(id);
          ecartAttendu += (connue.a(id) ? 1 : 0) - (avant ? 1 : 0);
        }
      }
      // Training writes and anything not journalled show up in the count.
      if (nombre - connue.nombre !== ecartAttendu) await this.lireTableComplete(m.table, nombre);
      else connue.nombre = nombre;
    }
    this.tip = tip;

    let change = false;
    for (const t of this.tables.values()) if (t.vue()) change = true;
    if (change) this.generation += 1;
    return this.generation;
  }
}

export interface SourcesSnapshot {
  store: RecordStore;
  cache: CacheTables;
  identite: IdentiteApplication;
  /** The page's invitations, used when none are stored. */
  invitationsPage: () => readonly Invitation[];
  /** The page's profile, used when none is stored. */
  structurePage: () => Structure;
}

/** Field types whose values the write command may refuse (the others take any plain value). */
const TYPES_CONTROLES = new Set(['entier', 'decimal', 'montant', 'booleen']);

/**
 * The module fields' value rules, per table and field: `type` and `libelle`, from the
 * catalogue. The server checks a phone's change against them as the write command does here.
 */
export function reglesChamps(): Record<string, Record<string, { type: string; libelle: string }>> {
  const regles: Record<string, Record<string, { type: string; libelle: string }>> = {};
  for (const m of catalogue) {
    const champs: Record<string, { type: string; libelle: string }> = {};
    for (const c of m.champs) if (c.type && TYPES_CONTROLES.has(c.type)) champs[c.cle] = { type: c.type, libelle: c.libelle };
    regles[m.table] = champs;
  }
  return regles;
}

/** The snapshot's invitations: each with `expire_le_ms`, from `expire_le` when missing. */
export function invitationsPubliees(liste: readonly Invitation[]): Invitation[] {
  return liste.map((inv) => ({ ...inv, expire_le_ms: expirationMs(inv) }));
}

/**
 * A snapshot ready to publish: `cle` is the same for two snapshots exactly when their texts are
 * the same, and the text (tens of MB with a big table) is made only when asked for.
 */
export interface SnapshotPret {
  cle: string;
  texte(): string;
}

/** JSON text of the `CollaborationSnapshot`. */
export async function construireSnapshot(s: SourcesSnapshot): Promise<string> {
  return (await preparerSnapshot(s)).texte();
}

/** The `CollaborationSnapshot` of now, its text left to be made when it must be sent. */
export async function preparerSnapshot(s: SourcesSnapshot): Promise<SnapshotPret> {
  const generation = await s.cache.actualiser();
  // A phone's accepted change that waits here as a conflict is told to that phone with its account.
  const conflits = listeConflitsPrincipale(s.store);
  await conflits.charger();
  const comptes = comptesAvecRetours(await s.store.lireComptes(), conflits.liste);
  const stockees = commeListeInvitations(await s.store.lireMeta(CLE_INVITATIONS));
  const invitations = invitationsPubliees(stockees ?? s.invitationsPage());
  const profil = await s.store.lireParametre(CLE_STRUCTURE);
  const structure = profil !== undefined && profil !== null ? adopterStructure(profil) : s.structurePage();
  const tombstones = await s.store.lireTombstones();
  const debut =
    `{"app_nom":${JSON.stringify(s.identite.nom)},"app_version":${JSON.stringify(s.identite.version)},` +
    `"identifiant_paquet":${JSON.stringify(s.identite.identifiantPaquet)},"structure":${JSON.stringify(structure)},` +
    `"comptes":${JSON.stringify(comptes)},"invitations":${JSON.stringify(invitations)}`;
  const fin = `,"regles_champs":${JSON.stringify(reglesChamps())},"tombstones":${JSON.stringify(tombstones)}}`;
  s.cache.dernier = { debut, fin };
  const cache = s.cache;
  return {
    cle: `${generation}\u0000${debut}\u0000${fin}`,
    texte: () => `${debut},"tables":${cache.texteTables()}${fin}`,
  };
}
