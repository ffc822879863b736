// A collaborator device's session with the main device: the token, the copy
// of the tables it shows (the server's copy with the offline queue laid over
// it), the online flag, the message for the join screen, and the three
// operations the shell and the workspace call: refresh, flush the queue,
// send a change. Plain TypeScript: the shell subscribes to its state.

import { adopterStructure, type Compte, type Structure } from '../access';
import { compteDuServeur } from './compteServeur';
import { catalogue, estTableModule, horodatageIso, nouvelUuid, type Fiche } from '../engine';
import { versionDe, type ConflitSynchronisation, type ListeConflits } from './conflits';
import {
  CacheSnapshot,
  changerAcces,
  deconnecterCollaborateur,
  envoyerMutation,
  erreurOu,
  lireSnapshot,
  type ChangementAcces,
  type OptionsConnexion,
  type OptionsRequete,
  type ReponseApi,
  type ResultatChangementAcces,
  type ResultatMutation,
} from './requetesCollaborateur';
import {
  ajouterFileAttente,
  ecrireFileAttente,
  ecrireJeton,
  ecrireRefus,
  lireFileAttente,
  lireJeton,
  lireRefus,
  stockageNavigateur,
  type ChangementRefuse,
  type ChangementWifi,
  type Stockage,
} from './stockageCollaborateur';
import { estObjet } from '../engine/objets';
import { refusAvantEnvoi } from './controleAvantEnvoi';
import { commeRetours, type RetourTelephone } from './retoursTelephones';

export type TablesCollaborateur = Readonly<Record<string, readonly Fiche[]>>;

export const MESSAGE_SESSION_REVOQUEE = 'Votre session a été révoquée ou a expiré.';
export const MESSAGE_DECONNEXION = "Vous avez été déconnecté de l'équipe.";
export const MESSAGE_SESSION_INACTIVE = 'Session Wi-Fi non active.';
export const MESSAGE_CHANGEMENT_REVOQUE = 'Session révoquée ou expirée par le Propriétaire.';
export const MESSAGE_FILE_REVOQUEE = 'Session révoquée ou expirée.';
export const MESSAGE_HORS_LIGNE_GARDE =
  'Hors ligne : opération mise en brouillon local et sera synchronisée au retour du Wi-Fi.';
export const MESSAGE_HORS_LIGNE_PERDU =
  "Hors ligne et stockage local indisponible ou plein : l'opération n'a pas pu être gardée sur cet appareil. Elle n'est pas enregistrée.";
export const MESSAGE_CONFLIT =
  'Conflit de version détecté (HTTP 409) : choisissez la version à conserver.';
export const MESSAGE_REFUS = "Action refusée par l'appareil maître.";
export const MESSAGE_RESEAU_INDISPONIBLE = "Impossible de joindre l'appareil maître sur le réseau Wi-Fi local.";
export const MESSAGE_DISTANT_CHANGE =
  'Cette fiche a encore été modifiée ailleurs : comparez la nouvelle version distante et choisissez à nouveau.';
export const MESSAGE_CONFLIT_AUTRE_COMPTE =
  'Ce conflit concerne une modification d’un autre collaborateur : il sera proposé à son auteur à sa prochaine connexion.';

export interface EtatClient {
  jeton: string;
  enLigne: boolean;
  /** Why the last session ended, for the join screen. */
  message: string;
  /** The signed-in account, read from the server's view of it (no digests); null without session. */
  compte: Compte | null;
  structure: Structure | null;
  tables: TablesCollaborateur;
  /** Changes of the signed-in person waiting in the offline queue. */
  enAttente: number;
  /** Queued changes of other people of this device, kept until their author signs in again. */
  enAttenteAutres: number;
  /** Queued changes the server refused during the last flush, said in the banner; empty when none. */
  refusFile: string;
  /** Every queued change the server refused, kept on this device to read, copy and retry. */
  refus: ChangementRefuse[];
  /** This person's accepted changes the main device did not apply (a conflict there, a refusal). */
  retours: RetourTelephone[];
}

/** A change as the workspace hands it: the client adds `op_uuid` (when missing) and `cree_le`. */
export type ChangementAEnvoyer = Omit<ChangementWifi, 'op_uuid' | 'cree_le'> & { op_uuid?: string };

export interface ResultatChangement {
  ok: boolean;
  message?: string;
  erreur?: string;
  horsLigne?: boolean;
  conflit?: boolean;
  record?: Record<string, unknown>;
}

export interface OptionsClient extends OptionsRequete, Pick<OptionsConnexion, 'hacher' | 'nouveauSel'> {
  /** Holds the token (session storage by default). */
  stockageSession?: Stockage | null;
  /** Holds the offline queue (local storage by default). */
  stockageLocal?: Stockage | null;
  conflits?: ListeConflits | null;
  horloge?: () => Date;
  uuid?: () => string;
}

/** Lays one change over the tables: an upsert replaces the row with its `id` or goes first; a delete removes its `id`. */
export function appliquerChangement(tables: Record<string, Fiche[]>, c: ChangementWifi): void {
  if (!estTableModule(c.table) || !(c.table in tables)) return;
  const liste = tables[c.table];
  if (c.type === 'upsert' && estObjet(c.record)) {
    const fiche = c.record as Fiche;
    const i = liste.findIndex((f) => f.id === fiche.id);
    if (i >= 0) liste[i] = fiche;
    else liste.unshift(fiche);
  } else if (c.type === 'delete' && c.id !== undefined) {
    tables[c.table] = liste.filter((f) => f.id !== c.id);
  }
}

/** The module tables of a received copy (empty when absent), with the queue laid over them in order. */
export function superposerFile(recues: unknown, file: readonly ChangementWifi[]): Record<string, Fiche[]> {
  const source = estObjet(recues) ? recues : {};
  const tables: Record<string, Fiche[]> = {};
  for (const m of catalogue) {
    const liste = source[m.table];
    tables[m.table] = Array.isArray(liste) ? (liste.filter(estObjet) as Fiche[]) : [];
  }
  for (const c of file) appliquerChangement(tables, c);
  return tables;
}

function copierTables(t: TablesCollaborateur): Record<string, Fiche[]> {
  return Object.fromEntries(Object.entries(t).map(([k, v]) => [k, [...v]]));
}

export class ClientCollaborateur {
  private etatCourant: EtatClient;
  private readonly abonnes = new Set<(e: EtatClient) => void>();
  private readonly cache = new CacheSnapshot();
  /** The copy and the queue the shown tables were built from (skips rebuilding on a 304). */
  private base: { tables: unknown; file: string } | null = null;
  private rafraichissement: Promise<void> | null = null;
  private rafraichirEncore = false;
  private envoiFile: Promise<void> | null = null;

  constructor(private readonly options: OptionsClient = {}) {
    this.etatCourant = {
      jeton: lireJeton(this.stockageSession),
      enLigne: true,
      message: '',
      compte: null,
      structure: null,
      tables: {},
      enAttente: lireFileAttente(this.stockageLocal).length,
      enAttenteAutres: 0,
      refusFile: '',
      refus: lireRefus(this.stockageLocal),
      retours: [],
    };
  }

  private get stockageSession(): Stockage | null {
    return this.options.stockageSession === undefined ? stockageNavigateur('sessionStorage') : this.options.stockageSession;
  }

  private get stockageLocal(): Stockage | null {
    return this.options.stockageLocal === undefined ? stockageNavigateur('localStorage') : this.options.stockageLocal;
  }

  private maintenant(): string {
    return horodatageIso(this.options.horloge?.() ?? new Date());
  }

  get etat(): EtatClient {
    return this.etatCourant;
  }

  abonner(f: (e: EtatClient) => void): () => void {
    this.abonnes.add(f);
    return () => this.abonnes.delete(f);
  }

  private changer(partiel: Partial<EtatClient>): void {
    this.etatCourant = { ...this.etatCourant, ...partiel };
    for (const f of this.abonnes) f(this.etatCourant);
  }

  lireFile(): ChangementWifi[] {
    return lireFileAttente(this.stockageLocal);
  }

  // ---- Session ------------------------------------------------------------------------

  /**
   * Start-up with a stored token: the session goes on when the server still
   * knows it. The token is erased only when the server says the session is
   * over (its refusal becomes the message); while the server cannot be
   * reached the token is kept and the refresh tries it again.
   * True when a session is open.
   */
  async reprendreSession(): Promise<boolean> {
    const jeton = lireJeton(this.stockageSession);
    if (!jeton) return false;
    const r = await lireSnapshot(jeton, { ...this.options, cache: this.cache });
    if (r.ok && estObjet(r.compte)) {
      this.changer({ jeton, message: '', enLigne: true });
      this.adopter(r);
      return true;
    }
    if (!r.revoque) {
      this.changer({ jeton, compte: null, retours: [], tables: {}, enLigne: false, message: MESSAGE_RESEAU_INDISPONIBLE });
      return false;
    }
    ecrireJeton(null, this.stockageSession);
    this.cache.vider();
    this.changer({ jeton: '', compte: null, retours: [], tables: {}, message: typeof r.erreur === 'string' ? r.erreur : '' });
    return false;
  }

  /** End of the join: the sign-in answer (token, account, structure) opens the working session. */
  async ouvrirSession(reponse: ReponseApi): Promise<boolean> {
    if (typeof reponse.token !== 'string' || reponse.token === '' || !estObjet(reponse.compte)) return false;
    ecrireJeton(reponse.token, this.stockageSession);
    this.cache.vider();
    this.base = null;
    this.changer({
      jeton: reponse.token,
      compte: compteDuServeur(reponse.compte),
      retours: commeRetours(reponse.compte.retours),
      structure: adopterStructure(reponse.structure),
      message: '',
      enLigne: true,
      refusFile: '',
    });
    await this.rafraichirSnapshot();
    return true;
  }

  /** A message for the join screen (the network is down at start-up). */
  signaler(message: string): void {
    this.changer({ message, enLigne: false });
  }

  /** Ends the session on this device: token, account and tables cleared, message kept for the join screen. */
  terminerSession(message: string): void {
    ecrireJeton(null, this.stockageSession);
    this.cache.vider();
    this.base = null;
    this.changer({ jeton: '', compte: null, retours: [], tables: {}, message });
  }

  /** "Déconnexion", the lock button, idle and background ends: tells the server, then ends the session. */
  async deconnecter(message: string = MESSAGE_DECONNEXION): Promise<void> {
    const jeton = this.etatCourant.jeton;
    if (jeton) await deconnecterCollaborateur(jeton, { ...this.options, stockage: this.stockageSession });
    this.terminerSession(message);
  }

  /**
   * Replaces the signed-in account's PIN (and password). The other devices of
   * the account are signed out by the server; a refused session ends here too.
   */
  async changerAcces(c: Omit<ChangementAcces, 'identifiant'>): Promise<ResultatChangementAcces> {
    const { jeton, compte } = this.etatCourant;
    if (!jeton || !compte) return { ok: false, erreur: MESSAGE_SESSION_INACTIVE };
    const identifiant = typeof compte.identifiant === 'string' ? compte.identifiant : '';
    const r = await changerAcces(jeton, { ...c, identifiant }, this.options);
    if (r.revoque) this.terminerSession(r.erreur ?? MESSAGE_SESSION_REVOQUEE);
    else if (r.ok && estObjet(r.compte)) this.changer({ compte: compteDuServeur(r.compte) });
    return r;
  }

  // ---- Refresh ----------------------------------------------------------------------------

  /** Reads the server's copy; one read at a time, a request during a read runs once after it. */
  rafraichirSnapshot(): Promise<void> {
    if (this.rafraichissement) {
      this.rafraichirEncore = true;
      return this.rafraichissement;
    }
    this.rafraichissement = (async () => {
      try {
        do {
          this.rafraichirEncore = false;
          await this.lireUneFois();
        } while (this.rafraichirEncore && this.etatCourant.jeton);
      } finally {
        this.rafraichissement = null;
      }
    })();
    return this.rafraichissement;
  }

  private async lireUneFois(): Promise<void> {
    const jeton = this.etatCourant.jeton;
    if (!jeton) return;
    const r = await lireSnapshot(jeton, { ...this.options, cache: this.cache });
    if (jeton !== this.etatCourant.jeton) return; // the session changed meanwhile
    if (r.revoque) {
      this.terminerSession(erreurOu(r, MESSAGE_SESSION_REVOQUEE));
      return;
    }
    if (!r.ok) {
      this.changer({ enLigne: false });
      return;
    }
    this.adopter(r);
  }

  private adopter(r: ReponseApi): void {
    const partiel: Partial<EtatClient> = { enLigne: true };
    if (this.etatCourant.message === MESSAGE_RESEAU_INDISPONIBLE) partiel.message = '';
    if (estObjet(r.structure)) partiel.structure = adopterStructure(r.structure);
    if (estObjet(r.compte)) {
      partiel.compte = compteDuServeur(r.compte);
      partiel.retours = commeRetours(r.compte.retours);
    }
    if (estObjet(r.tables)) {
      const file = this.lireFile();
      const fileJson = JSON.stringify(file);
      if (!this.base || this.base.tables !== r.tables || this.base.file !== fileJson) {
        partiel.tables = superposerFile(r.tables, file);
        this.base = { tables: r.tables, file: fileJson };
      }
      const compte = partiel.compte ?? this.etatCourant.compte;
      Object.assign(partiel, this.compter(file, typeof compte?.id === 'string' ? compte.id : ''));
    }
    this.changer(partiel);
  }

  // ---- Offline queue -------------------------------------------------------------------------

  /** The 4-second tick: flush the queue when it holds changes, else refresh. */
  async tic(): Promise<void> {
    if (!this.etatCourant.jeton) return;
    if (this.lireFile().length > 0) await this.viderFileAttente();
    else await this.rafraichirSnapshot();
  }

  /** Sends the queued changes in order; one flush at a time. */
  viderFileAttente(): Promise<void> {
    if (!this.envoiFile) {
      this.envoiFile = this.envoyerFile().finally(() => {
        this.envoiFile = null;
      });
    }
    return this.envoiFile;
  }

  /** The signed-in person's account id ('' while the server has not named it). */
  private compteId(): string {
    const id = this.etatCourant.compte?.id;
    return typeof id === 'string' ? id : '';
  }

  /**
   * Whether a queued change is the signed-in person's: on a shared counter tablet one
   * person's offline sales must never be sent (and journalled) under the next person's
   * session, nor dropped by a refusal of the next person's role. Changes queued before
   * authors were recorded go with the session that finds them.
   */
  private estAMoi(c: ChangementWifi, compteId = this.compteId()): boolean {
    return !c.compte_id || (compteId !== '' && c.compte_id === compteId);
  }

  /** Counts of the queue: the signed-in person's changes and the others'. */
  private compter(file: readonly ChangementWifi[], compteId = this.compteId()): Pick<EtatClient, 'enAttente' | 'enAttenteAutres'> {
    const miens = file.filter((c) => this.estAMoi(c, compteId)).length;
    return { enAttente: miens, enAttenteAutres: file.length - miens };
  }

  private async envoyerFile(): Promise<void> {
    const jeton = this.etatCourant.jeton;
    const compteId = this.compteId();
    // Only the signed-in person's changes, once the server has said who that is.
    const file = compteId ? this.lireFile().filter((c) => this.estAMoi(c, compteId)) : [];
    if (!jeton || file.length === 0) return;
    const conflits: ConflitSynchronisation[] = [];
    const refus: string[] = [];
    const refuses: ChangementRefuse[] = [];
    let reste: ChangementWifi[] = [];
    for (let i = 0; i < file.length; i++) {
      const c = file[i];
      const r = await envoyerMutation(jeton, c, false, this.options);
      if (r.revoque) {
        // The queue stays as it was: the next session of the same person sends it.
        this.terminerSession(erreurOu(r, MESSAGE_FILE_REVOQUEE));
        return;
      }
      if (r.horsLigne) {
        this.changer({ enLigne: false });
        reste = file.slice(i);
        break;
      }
      const conflit = this.conflitDe(c, r);
      if (conflit) conflits.push(conflit);
      else if (r.ok !== true) {
        refus.push(erreurOu(r, MESSAGE_REFUS));
        refuses.push({ changement: c, erreur: erreurOu(r, MESSAGE_REFUS), refuse_le: this.maintenant() });
      }
    }
    // Conflicts are kept before their changes leave the queue.
    if (conflits.length > 0) await this.options.conflits?.ajouter(conflits);
    // Refused changes leave the queue only once kept in the list of refused changes.
    const listeRefus = [...lireRefus(this.stockageLocal).filter((x) => !refuses.some((y) => y.changement.op_uuid === x.changement.op_uuid)), ...refuses];
    const refusGardes = refuses.length === 0 || ecrireRefus(listeRefus, this.stockageLocal);
    const gardes = new Set(refusGardes ? [] : refuses.map((x) => x.changement.op_uuid));
    // Changes queued while this flush ran, and other people's, stay in the queue.
    const envoyes = new Set(file.slice(0, file.length - reste.length).map((c) => c.op_uuid).filter((op) => !gardes.has(op)));
    const nouvelle = this.lireFile().filter((c) => !envoyes.has(c.op_uuid));
    ecrireFileAttente(nouvelle, this.stockageLocal);
    this.changer({ ...this.compter(nouvelle), refusFile: texteRefus(refus), refus: refusGardes ? listeRefus : this.etatCourant.refus });
    if (reste.length === 0) await this.rafraichirSnapshot();
  }

  /**
   * On a shared device, hands the queued changes of other accounts (a person revoked since
   * can never send them) to the main device, where the owner applies or sets aside each one.
   * A change the server took leaves the queue; the others stay in it.
   */
  async remettreAutres(): Promise<{ remis: number; restants: number }> {
    const jeton = this.etatCourant.jeton;
    const compteId = this.compteId();
    const autres = jeton && compteId ? this.lireFile().filter((c) => !this.estAMoi(c, compteId)) : [];
    const remis = new Set<string>();
    for (const c of autres) {
      const r = await envoyerMutation(jeton, { ...c, remise_de: c.compte_id ?? '' }, false, this.options);
      if (r.revoque) {
        this.terminerSession(erreurOu(r, MESSAGE_FILE_REVOQUEE));
        break;
      }
      if (r.horsLigne) {
        this.changer({ enLigne: false });
        break;
      }
      if (r.ok === true) remis.add(c.op_uuid);
    }
    const nouvelle = this.lireFile().filter((c) => !remis.has(c.op_uuid));
    if (remis.size > 0) ecrireFileAttente(nouvelle, this.stockageLocal);
    this.changer(this.compter(nouvelle));
    return { remis: remis.size, restants: autres.length - remis.size };
  }

  /**
   * Puts a refused change back in the queue (the person may have had the cause fixed: a role
   * given back, a record restored) and sends it: refused again, it comes back to the list.
   */
  async reessayerRefus(op_uuid: string): Promise<void> {
    const liste = lireRefus(this.stockageLocal);
    const choisi = liste.find((x) => x.changement.op_uuid === op_uuid);
    if (!choisi) return;
    const { file, enregistre } = ajouterFileAttente(choisi.changement, this.stockageLocal);
    if (!enregistre) return;
    const reste = liste.filter((x) => x !== choisi);
    if (!ecrireRefus(reste, this.stockageLocal)) return;
    this.changer({ ...this.compter(file), refus: reste });
    await this.viderFileAttente();
  }

  /**
   * A conflict from a refused change (an edit of a record deleted since shows the server's
   * side as the bare id). A delete meeting a record changed since deletes nothing on the
   * server: its local side is the deletion (the bare id, with the delete's identity so that
   * settling it takes that change out of the queue), the distant side the record as it is now.
   */
  private conflitDe(c: ChangementWifi, r: ResultatMutation): ConflitSynchronisation | null {
    if (!r.conflit || !estObjet(r.current)) return null;
    const compte_id = c.compte_id || this.compteId() || undefined;
    if (c.type === 'upsert' && estObjet(c.record)) {
      return { id: String(c.record.id ?? ''), table: c.table, local: c.record, distant: r.current, source: 'wifi', compte_id };
    }
    if (c.type === 'delete' && typeof c.id === 'string' && c.id !== '') {
      return {
        id: c.id,
        table: c.table,
        local: { id: c.id, op_uuid: c.op_uuid },
        distant: r.current,
        source: 'wifi',
        compte_id,
        suppression: 'local',
      };
    }
    return null;
  }

  // ---- One change from the workspace -----------------------------------------------------------------

  async envoyerChangement(demande: ChangementAEnvoyer): Promise<ResultatChangement> {
    const jeton = this.etatCourant.jeton;
    if (!jeton) return { ok: false, message: MESSAGE_SESSION_INACTIVE, erreur: MESSAGE_SESSION_INACTIVE };
    const opRecord = estObjet(demande.record) && typeof demande.record.op_uuid === 'string' ? demande.record.op_uuid : '';
    const changement: ChangementWifi = {
      ...demande,
      op_uuid: opRecord || demande.op_uuid || (this.options.uuid ?? nouvelUuid)(),
      cree_le: this.maintenant(),
    };
    const base = demande.base_op_uuid || this.identiteMontree(demande);
    if (base) changement.base_op_uuid = base;
    const compteId = this.compteId();
    if (compteId) changement.compte_id = compteId;
    // What the main device would refuse is neither sent nor queued: the person corrects it now.
    const refus = refusAvantEnvoi(changement);
    if (refus !== null) return { ok: false, message: refus, erreur: refus };
    const r = await envoyerMutation(jeton, changement, false, this.options);
    if (r.revoque) {
      const erreur = erreurOu(r, MESSAGE_CHANGEMENT_REVOQUE);
      this.terminerSession(erreur);
      return { ok: false, erreur, message: erreur };
    }
    if (r.horsLigne) {
      const { file, enregistre } = ajouterFileAttente(changement, this.stockageLocal);
      if (!enregistre) {
        this.changer({ enLigne: false });
        return { ok: false, horsLigne: true, message: MESSAGE_HORS_LIGNE_PERDU, erreur: MESSAGE_HORS_LIGNE_PERDU };
      }
      const tables = copierTables(this.etatCourant.tables);
      appliquerChangement(tables, changement);
      this.changer({ enLigne: false, tables, ...this.compter(file) });
      return { ok: true, horsLigne: true, record: changement.record, message: MESSAGE_HORS_LIGNE_GARDE };
    }
    const conflit = this.conflitDe(changement, r);
    if (conflit) {
      await this.options.conflits?.ajouter([conflit]);
      return { ok: false, conflit: true, message: MESSAGE_CONFLIT, erreur: MESSAGE_CONFLIT };
    }
    if (r.ok === true) {
      this.changer({ enLigne: true });
      await this.rafraichirSnapshot();
      const record = estObjet(r.record) ? r.record : changement.record;
      return { ok: true, record };
    }
    const erreur = erreurOu(r, MESSAGE_REFUS);
    return { ok: false, erreur, message: erreur };
  }

  /**
   * The identity of the version a change is based on when the caller did not give it:
   * for a delete, the record as this device shows it; for an edit, the shown record when
   * its version is the one the change was based on (otherwise none, and the server sees a
   * conflict rather than a silent overwrite).
   */
  private identiteMontree(demande: ChangementAEnvoyer): string {
    const id = demande.type === 'delete' ? demande.id : estObjet(demande.record) ? demande.record.id : undefined;
    if (typeof id !== 'string' || id === '') return '';
    const montree = (this.etatCourant.tables[demande.table] ?? []).find((f) => f.id === id);
    if (!montree || typeof montree.op_uuid !== 'string') return '';
    if (demande.type === 'delete') return montree.op_uuid;
    return demande.base_version !== undefined && versionDe(montree) === demande.base_version ? montree.op_uuid : '';
  }

  // ---- Settling a Wi-Fi conflict while the session runs ------------------------------------------

  /**
   * "local": the local record is sent again, based on the distant version the user
   * compared it with. Settled only when the server accepted it: a refused or expired
   * session keeps the conflict, and a distant side changed again meanwhile replaces the
   * conflict's distant side so that the dialog shows it. The choice replaces only the
   * change that met the conflict; later edits of the record stay queued.
   */
  async arbitrerConflitWifi(conflit: ConflitSynchronisation, choix: 'local' | 'distant'): Promise<{ ok: boolean; message?: string }> {
    const jeton = this.etatCourant.jeton;
    if (!jeton) return { ok: false, message: MESSAGE_SESSION_INACTIVE };
    if (conflit.compte_id && conflit.compte_id !== this.compteId()) return { ok: false, message: MESSAGE_CONFLIT_AUTRE_COMPTE };
    const opLocal = typeof conflit.local.op_uuid === 'string' ? conflit.local.op_uuid : '';
    if (choix === 'local') {
      const opDistant = typeof conflit.distant.op_uuid === 'string' ? conflit.distant.op_uuid : '';
      // Keeping a deletion deletes the distant version the user compared it with; keeping
      // an edit sends it again with the local record's own identity (later queued edits
      // were based on it).
      const changement: ChangementWifi =
        conflit.suppression === 'local'
          ? { op_uuid: (this.options.uuid ?? nouvelUuid)(), type: 'delete', table: conflit.table, id: conflit.id, cree_le: this.maintenant() }
          : {
              op_uuid: opLocal || (this.options.uuid ?? nouvelUuid)(),
              type: 'upsert',
              table: conflit.table,
              record: conflit.local,
              cree_le: this.maintenant(),
            };
      // Based on the version shown: by identity, or by version for a row without one; a
      // deleted record (no version shown) is brought back.
      if (opDistant) changement.base_op_uuid = opDistant;
      else if (conflit.distant.version_enregistrement !== undefined) changement.base_version = versionDe(conflit.distant);
      const r = await envoyerMutation(jeton, changement, true, this.options);
      if (r.horsLigne) {
        this.changer({ enLigne: false });
        return { ok: false, message: r.erreur };
      }
      if (r.revoque) {
        const erreur = erreurOu(r, MESSAGE_CHANGEMENT_REVOQUE);
        this.terminerSession(erreur);
        return { ok: false, message: erreur };
      }
      if (r.conflit && estObjet(r.current)) {
        await this.options.conflits?.remplacer(conflit, { ...conflit, distant: r.current });
        return { ok: false, message: MESSAGE_DISTANT_CHANGE };
      }
      if (r.ok !== true) return { ok: false, message: erreurOu(r, MESSAGE_REFUS) };
    }
    const remplace = (c: ChangementWifi) =>
      c.table === conflit.table && (estObjet(c.record) ? c.record.id : c.id) === conflit.id && opLocal !== '' && c.op_uuid === opLocal;
    const file = this.lireFile().filter((c) => !remplace(c));
    ecrireFileAttente(file, this.stockageLocal);
    this.changer(this.compter(file));
    await this.rafraichirSnapshot();
    return { ok: true };
  }
}

/** "2 opération(s) en attente refusée(s) par l'appareil maître : …", empty when none. */
export function texteRefus(erreurs: readonly string[]): string {
  if (erreurs.length === 0) return '';
  const causes = [...new Set(erreurs)].join(' ; ');
  return `${erreurs.length} opération(s) en attente refusée(s) par l'appareil maître : ${causes}`;
}
