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
]);

/** How many journal entries are examined before giving up and reading every table again. */
const ENTREES_EXAMINEES = 400;

interface TableEnMemoire {
  fiches: Map<string, Fiche>;
  /** Stored record count (training records included) when last read. */
  nombre: number;
  json: string | null;
}

/** Changes found in the journal since the last build; null when every table must be read. */
interface Changements {
  fiches: Map<string, Set<string>>;
  tables: Set<string>;
}

export class CacheTables {
  private tip: string | null = null;
  private readonly tables = new Map<string, TableEnMemoire>();
  /** Number of full table reads done (for measurements and tests). */
  lecturesCompletes = 0;

  constructor(private readonly store: RecordStore) {}

  /** Forgets everything: the next build reads every table. */
  oublier(): void {
    this.tip = null;
    this.tables.clear();
  }

  private async lireTableComplete(table: string, nombre: number): Promise<void> {
    const fiches = new Map<string, Fiche>();
    for (const f of await this.store.lireTable<Fiche>(table)) if (f.est_formation !== true) fiches.set(String(f.id), f);
    this.tables.set(table, { fiches, nombre, json: null });
    this.lecturesCompletes += 1;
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
    const [dernier] = await this.store.lireJournalRecent(1);
    const tip = dernier ? dernier.id : '';
    const nombres = new Map<string, number>();
    for (const m of catalogue) nombres.set(m.table, await this.store.compterFiches(m.table));

    let changements: Changements | null = { fiches: new Map(), tables: new Set() };
    if (this.tip === null) changements = null;
    else if (tip !== this.tip) changements = await this.changementsDepuis(this.tip);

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
          const avant = connue.fiches.has(id);
          const f = await this.store.lireFiche<Fiche>(m.table, id);
          if (f && f.est_formation !== true) connue.fiches.set(id, f);
          else connue.fiches.delete(id);
          ecartAttendu += (connue.fiches.has(id) ? 1 : 0) - (avant ? 1 : 0);
        }
        connue.json = null;
      }
      // Training writes and anything not journalled show up in the count.
      if (nombre - connue.nombre !== ecartAttendu) await this.lireTableComplete(m.table, nombre);
      else connue.nombre = nombre;
    }
    this.tip = tip;

    const parties: string[] = [];
    for (const m of catalogue) {
      const t = this.tables.get(m.table);
      if (!t) continue;
      if (t.json === null) t.json = JSON.stringify([...t.fiches.values()]);
      parties.push(`${JSON.stringify(m.table)}:${t.json}`);
    }
    return `{${parties.join(',')}}`;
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

/** The snapshot's invitations: each with `expire_le_ms`, from `expire_le` when missing. */
export function invitationsPubliees(liste: readonly Invitation[]): Invitation[] {
  return liste.map((inv) => ({ ...inv, expire_le_ms: expirationMs(inv) }));
}

/** JSON text of the `CollaborationSnapshot`. */
export async function construireSnapshot(s: SourcesSnapshot): Promise<string> {
  const tables = await s.cache.tablesJson();
  const comptes = await s.store.lireComptes();
  const stockees = commeListeInvitations(await s.store.lireMeta(CLE_INVITATIONS));
  const invitations = invitationsPubliees(stockees ?? s.invitationsPage());
  const profil = await s.store.lireParametre(CLE_STRUCTURE);
  const structure = profil !== undefined && profil !== null ? adopterStructure(profil) : s.structurePage();
  const tombstones = await s.store.lireTombstones();
  return (
    `{"app_nom":${JSON.stringify(s.identite.nom)},"app_version":${JSON.stringify(s.identite.version)},` +
    `"identifiant_paquet":${JSON.stringify(s.identite.identifiantPaquet)},"structure":${JSON.stringify(structure)},` +
    `"comptes":${JSON.stringify(comptes)},"invitations":${JSON.stringify(invitations)},` +
    `"tables":${tables},"tombstones":${JSON.stringify(tombstones)}}`
  );
}
