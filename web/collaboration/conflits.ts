// Synchronisation conflicts: two versions of one record changed on two
// devices, put side by side so that the user chooses which one to keep.
// Conflicts waiting for a decision are kept in the device's storage (local
// storage on a collaborator phone, the `meta` table on the main device): a
// closed dialog or a reload never drops the local side of a conflict.

import { moduleParTable, type RecordStore } from '../engine';
import { stockageNavigateur, type Stockage } from './stockageCollaborateur';
import { estObjet } from '../engine/objets';

export type SourceConflit = 'wifi' | 'paquet';

export interface ConflitSynchronisation {
  table: string;
  id: string;
  /** This device's side: the record sent (Wi-Fi) or the local record (package). */
  local: Record<string, unknown>;
  /** The other side: the server's row (Wi-Fi) or the package's record. */
  distant: Record<string, unknown>;
  source: SourceConflit;
  /** Wi-Fi: the account (`id`) whose change met the conflict; only that person settles it. */
  compte_id?: string;
  /**
   * The side that is a deletion (its record is then the bare id): keeping that side
   * deletes the record, it never writes the bare id as a record.
   */
  suppression?: 'local' | 'distant';
  /**
   * On the main device, the side that is the record as stored there when the
   * conflict was raised (absent: `local`). A settlement writes only over
   * that very version.
   */
  cote_stocke?: 'local' | 'distant';
  /**
   * A phone's change the main device's write command refused ("refusé : …"): its side is
   * kept to be read, never offered to be written as it stands.
   */
  refus?: string;
  /** On the main device, the identifier of the phone account whose change met the conflict. */
  auteur?: string;
  /**
   * Another account's queued change handed over from a shared device (`pour`, its author,
   * often revoked since) by the person signed in there (`par`): never applied by itself.
   */
  remise?: { par: string; pour: string };
}

/**
 * The side of a conflict that stands for the main device's stored record.
 * A conflict kept from before the side was noted: the side whose identity is
 * the stored record's (`stockee`), else `local`.
 */
export function coteStocke(c: ConflitSynchronisation, stockee?: Record<string, unknown> | null): 'local' | 'distant' {
  if (c.cote_stocke) return c.cote_stocke;
  const op = stockee?.op_uuid;
  return typeof op === 'string' && op !== '' && c.distant?.op_uuid === op && c.local?.op_uuid !== op ? 'distant' : 'local';
}

/** Keys the comparison leaves out: bookkeeping, not content. */
export const champsIgnores: readonly string[] = Object.freeze([
  'id',
  'op_uuid',
  'cree_le',
  'modifie_le',
  'version_enregistrement',
  'est_exemple',
  'est_formation',
]);

/** A side's `version_enregistrement`, 1 when absent or not a number. */
export function versionDe(record: Record<string, unknown> | null | undefined): number {
  const v = record?.version_enregistrement;
  return typeof v === 'number' && Number.isFinite(v) ? v : 1;
}

/** A value as shown in the comparison table: "—" for absent or null. */
export function texteValeur(v: unknown): string {
  if (v === undefined || v === null) return '—';
  if (typeof v === 'object') return JSON.stringify(v);
  return String(v);
}

export interface LigneComparaison {
  cle: string;
  libelle: string;
  local: string;
  distant: string;
  /** The two texts differ: the row is highlighted. */
  differe: boolean;
}

/** One row per key of either side (local order first), ignored keys left out. */
export function lignesComparaison(conflit: ConflitSynchronisation): LigneComparaison[] {
  const cles = [...Object.keys(conflit.local ?? {})];
  for (const cle of Object.keys(conflit.distant ?? {})) if (!cles.includes(cle)) cles.push(cle);
  const champs = moduleParTable(conflit.table)?.champs ?? [];
  return cles
    .filter((cle) => !champsIgnores.includes(cle))
    .map((cle) => {
      const local = texteValeur(conflit.local?.[cle]);
      const distant = texteValeur(conflit.distant?.[cle]);
      const libelle = champs.find((c) => c.cle === cle)?.libelle ?? cle;
      return { cle, libelle, local, distant, differe: local !== distant };
    });
}

/** Dialog title: "Conflit de synchronisation (n restant[s])". */
export function titreConflits(nombre: number): string {
  return `Conflit de synchronisation (${nombre} restant${nombre > 1 ? 's' : ''})`;
}

/** Keeps the well-formed conflicts of a stored value. */
export function commeListeConflits(valeur: unknown): ConflitSynchronisation[] {
  if (!Array.isArray(valeur)) return [];
  return valeur
    .filter(
      (c): c is ConflitSynchronisation =>
        estObjet(c) &&
        typeof c.table === 'string' &&
        typeof c.id === 'string' &&
        estObjet(c.local) &&
        estObjet(c.distant) &&
        (c.source === 'wifi' || c.source === 'paquet') &&
        (c.suppression === undefined || c.suppression === 'local' || c.suppression === 'distant') &&
        (c.cote_stocke === undefined || c.cote_stocke === 'local' || c.cote_stocke === 'distant') &&
        (c.refus === undefined || typeof c.refus === 'string') &&
        (c.auteur === undefined || typeof c.auteur === 'string') &&
        (c.remise === undefined || (estObjet(c.remise) && typeof c.remise.par === 'string' && typeof c.remise.pour === 'string')),
    )
    .map(refusHorsFiche);
}

/** A refusal kept inside the phone's record (older lists) becomes the conflict's own. */
function refusHorsFiche(c: ConflitSynchronisation): ConflitSynchronisation {
  const ancien = c.distant.refus;
  if (c.refus !== undefined || typeof ancien !== 'string' || !ancien.startsWith('refusé')) return c;
  const { refus: _r, ...distant } = c.distant;
  return { ...c, distant, refus: ancien };
}

// ---- Where deferred conflicts are kept -----------------------------------------------------------

export interface DepotConflits {
  lire(): Promise<ConflitSynchronisation[]>;
  /** False when the list could not be stored. */
  ecrire(liste: readonly ConflitSynchronisation[]): Promise<boolean>;
}

/** Local storage key of a collaborator device's deferred conflicts. */
export const CLE_CONFLITS_LOCAUX = 'talmeo-wifi-conflits';
/** `meta` key of the main device's deferred conflicts. */
export const CLE_META_CONFLITS = 'conflits_synchronisation';

export function depotConflitsLocal(stockage: Stockage | null = stockageNavigateur('localStorage')): DepotConflits {
  return {
    async lire() {
      try {
        return commeListeConflits(JSON.parse(stockage?.getItem(CLE_CONFLITS_LOCAUX) ?? '[]'));
      } catch {
        return [];
      }
    },
    async ecrire(liste) {
      if (!stockage) return false;
      try {
        if (liste.length === 0) stockage.removeItem(CLE_CONFLITS_LOCAUX);
        else stockage.setItem(CLE_CONFLITS_LOCAUX, JSON.stringify(liste));
        return true;
      } catch {
        return false;
      }
    },
  };
}

export function depotConflitsMeta(store: RecordStore): DepotConflits {
  return {
    async lire() {
      return commeListeConflits(await store.lireMeta(CLE_META_CONFLITS));
    },
    async ecrire(liste) {
      try {
        await store.ecrireMeta(CLE_META_CONFLITS, [...liste]);
        return true;
      } catch {
        return false;
      }
    },
  };
}

/**
 * The ordered conflict list shared by the shell and the dialog: new conflicts
 * at the end, the dialog works on the first. Every change is stored.
 */
export class ListeConflits {
  private conflits: ConflitSynchronisation[] = [];
  private readonly abonnes = new Set<(liste: readonly ConflitSynchronisation[]) => void>();
  /** The one reading of the stored list, shared by every caller. */
  private chargement: Promise<void> | null = null;

  constructor(private readonly depot: DepotConflits | null = null) {}

  get liste(): readonly ConflitSynchronisation[] {
    return this.conflits;
  }

  /**
   * Reads the conflicts kept from before (start-up), once: later calls wait
   * for the same reading. Conflicts added meanwhile are kept after the
   * stored ones, never replaced by them.
   */
  charger(): Promise<void> {
    const depot = this.depot;
    if (!depot) return Promise.resolve();
    this.chargement ??= (async () => {
      const stockes = await depot.lire();
      const deja = new Set(stockes.map((c) => JSON.stringify(c)));
      this.conflits = [...stockes, ...this.conflits.filter((c) => !deja.has(JSON.stringify(c)))];
      this.signaler();
    })().catch((e: unknown) => {
      this.chargement = null;
      throw e;
    });
    return this.chargement;
  }

  abonner(f: (liste: readonly ConflitSynchronisation[]) => void): () => void {
    this.abonnes.add(f);
    return () => this.abonnes.delete(f);
  }

  /** Appends conflicts and stores the list (read first, once, so that none stored before is lost). */
  async ajouter(nouveaux: readonly ConflitSynchronisation[]): Promise<boolean> {
    if (nouveaux.length === 0) return true;
    await this.charger();
    this.conflits = [...this.conflits, ...nouveaux];
    this.signaler();
    return this.depot ? this.depot.ecrire(this.conflits) : true;
  }

  /** Puts a newer version of a conflict in its place (the distant side changed again). */
  async remplacer(ancien: ConflitSynchronisation, nouveau: ConflitSynchronisation): Promise<boolean> {
    const i = this.conflits.indexOf(ancien);
    if (i < 0) return false;
    this.conflits = [...this.conflits.slice(0, i), nouveau, ...this.conflits.slice(i + 1)];
    this.signaler();
    return this.depot ? this.depot.ecrire(this.conflits) : true;
  }

  /** Removes a settled conflict (the head, in the dialog). */
  async retirer(conflit: ConflitSynchronisation): Promise<boolean> {
    const i = this.conflits.indexOf(conflit);
    if (i < 0) return true;
    this.conflits = [...this.conflits.slice(0, i), ...this.conflits.slice(i + 1)];
    this.signaler();
    return this.depot ? this.depot.ecrire(this.conflits) : true;
  }

  /** Forgets everything (a collaborator's session data being cleared, tests). */
  async vider(): Promise<void> {
    this.conflits = [];
    this.signaler();
    if (this.depot) await this.depot.ecrire([]);
  }

  private signaler(): void {
    for (const f of this.abonnes) f(this.conflits);
  }
}

/** "{n} conflit(s) à arbitrer", for the banner or header while conflicts wait. */
export function texteConflitsEnAttente(nombre: number): string {
  return `${nombre} conflit(s) à arbitrer`;
}

const listesPrincipales = new WeakMap<RecordStore, ListeConflits>();

/**
 * The main device's one conflict list, kept in its `meta` table: every
 * producer (package import) and the shell's dialog share the same instance,
 * so an appended conflict shows at once.
 */
export function listeConflitsPrincipale(store: RecordStore): ListeConflits {
  let liste = listesPrincipales.get(store);
  if (!liste) {
    liste = new ListeConflits(depotConflitsMeta(store));
    listesPrincipales.set(store, liste);
  }
  return liste;
}
