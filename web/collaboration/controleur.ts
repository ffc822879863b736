// The main device's side of Wi-Fi collaboration: starts and stops sharing,
// keeps the server's copy fresh (pull, apply, publish every 2 s), and holds
// the team invitations and the connected devices. Plain TypeScript: the team
// screen and the shell subscribe to its state.

import { accepterComptesRecus, adopterStructure, type Compte, type Structure } from '../access';
import { HostBridge, statutWifiInactif, PORT_WIFI_DEFAUT, type StatutWifi, type ResultatMajSnapshot, type ResultatTirage, type SessionWifi } from '../bridge/hostBridge';
import { estTableModule, type Fiche, type LectureFiche, type RecordStore, type Valeurs } from '../engine';
import { ajouterConflitsAppareil } from './conflitsAppareil';
import { listeConflitsPrincipale, type ConflitSynchronisation } from './conflits';
import {
  aleatoireCrypto,
  ajouterInvitation,
  CLE_INVITATIONS,
  commeListeInvitations,
  controlerInvitation,
  creerInvitation,
  lienInvitation,
  type Invitation,
  type SourceAleatoire,
} from './invitations';
import { CacheTables, preparerSnapshot, type IdentiteApplication, type SnapshotPret } from './snapshot';
import { texteErreur } from '../engine/erreurs';
import { estObjet } from '../engine/objets';

/** Host operations the controller uses (the `HostBridge` by default). */
export interface PontCollaboration {
  hotePresent(): boolean;
  demarrerServeurWifi(snapshotJson: string, port?: number): Promise<StatutWifi>;
  arreterServeurWifi(): Promise<unknown>;
  etatServeurWifi(): Promise<StatutWifi>;
  majSnapshotWifi(snapshotJson: string): Promise<ResultatMajSnapshot>;
  reconduireSnapshotWifi(jeton: string): Promise<ResultatMajSnapshot>;
  /** What changed since the publication named `jeton`; absent from hosts that only take whole texts. */
  publierChangementsWifi?(jeton: string, changementsJson: string): Promise<ResultatMajSnapshot>;
  /** `accuse`: the name of the last pull whose changes are stored here (the host keeps them until then). */
  tirerMutationsWifi(accuse?: string): Promise<ResultatTirage>;
  revoquerSessionWifi(token: string): Promise<unknown>;
}

export interface OptionsControleur {
  store: RecordStore;
  identite: IdentiteApplication;
  pont?: PontCollaboration;
  /** Current time in milliseconds. */
  maintenant?: () => number;
  aleatoire?: SourceAleatoire;
  /** The page's own origin (invitation links while sharing is off). */
  origine?: () => string;
  /** For writing accounts in tests (fake IndexedDB). */
  fabrique?: IDBFactory;
}

export interface EtatCollaboration {
  partage: StatutWifi;
  invitations: readonly Invitation[];
  /** The invitation last created on the team screen (its link follows the sharing address). */
  invitationAffichee: Invitation | null;
  /** Pulled changes not yet all applied. */
  changementsEnAttente: number;
  /** Rises each time accounts received from the server were stored. */
  versionComptes: number;
  /** Cycles failed in a row, and the last failure's text (shown once they keep failing). */
  echecsCycle: number;
  erreurCycle: string;
  /** Sharing starts again by itself after a restart when it was on (a setting, on by default). */
  repriseAuto: boolean;
}

/** Cycles failed in a row from which the team screen says so. */
/** The state before any sharing: also what a screen shows when there is no controller. */
export function etatCollaborationInitial(): EtatCollaboration {
  return {
    partage: statutWifiInactif(),
    invitations: [],
    invitationAffichee: null,
    changementsEnAttente: 0,
    versionComptes: 0,
    echecsCycle: 0,
    erreurCycle: '',
    repriseAuto: true,
  };
}

export const ECHECS_CYCLE_SIGNALES = 3;
/** `meta` keys: the automatic restart setting, and whether sharing was on when last changed. */
export const CLE_REPRISE_AUTO = 'partage_wifi_reprise_auto';
export const CLE_PARTAGE_ACTIF = 'partage_wifi_actif';

/** "La synchronisation Wi-Fi échoue depuis {n} cycles : {erreur}", for the team screen. */
export function texteEchecsCycle(n: number, erreur: string): string {
  return `La synchronisation Wi-Fi échoue depuis ${n} cycles : ${erreur}. Les changements acceptés restent gardés par le serveur jusqu'au prochain cycle réussi.`;
}

export interface ResultatAction {
  ok: boolean;
  message: string;
}

/** What the page learns from a cycle. */
export interface Abonnes {
  /** Accounts changed by the server were stored. */
  comptesModifies?: () => void;
  /** At least one change from a collaborator was applied. */
  donneesAppliquees?: () => void;
}

/** Pulled changes kept in the local database until every one is applied. */
export const CLE_LOT_EN_ATTENTE = 'collaboration_lot_en_attente';

interface LotEnAttente {
  mutations: unknown[];
  comptes_maj: unknown[] | null;
  invitations_maj: unknown[] | null;
  /** Name of the last pull stored here: confirmed to the host at the next pull. */
  accuse: string;
  /** `op_uuid`s of the changes applied last, newest last: a change handed over again is applied once. */
  appliquees: string[];
}

/** Applied changes remembered (the host hands over again only what a pull did not confirm). */
const APPLIQUEES_MAX = 2000;

// The program is built for Windows and Linux only: the message names no other build.
const MESSAGE_SANS_HOTE =
  "Le serveur Wi-Fi local intégré s'exécute nativement sur l'application installée (Windows ou Linux). En aperçu navigateur, utilisez les paquets de synchronisation (.json) ou lancez l'application installée.";

function texte(v: unknown): string {
  return typeof v === 'string' ? v : '';
}

function lotVide(): LotEnAttente {
  return { mutations: [], comptes_maj: null, invitations_maj: null, accuse: '', appliquees: [] };
}

function commeLot(v: unknown): LotEnAttente {
  if (!estObjet(v)) return lotVide();
  return {
    mutations: Array.isArray(v.mutations) ? v.mutations : [],
    comptes_maj: Array.isArray(v.comptes_maj) ? v.comptes_maj : null,
    invitations_maj: Array.isArray(v.invitations_maj) ? v.invitations_maj : null,
    accuse: texte(v.accuse),
    appliquees: Array.isArray(v.appliquees) ? v.appliquees.filter((o): o is string => typeof o === 'string') : [],
  };
}

function lotEstVide(l: LotEnAttente): boolean {
  return l.mutations.length === 0 && l.comptes_maj === null && l.invitations_maj === null && l.accuse === '' && l.appliquees.length === 0;
}

function opDe(m: unknown): string {
  return estObjet(m) ? texte(m.op_uuid) : '';
}

/** Later accounts replace earlier ones with the same `id`. */
function fusionnerComptes(a: unknown[] | null, b: unknown[] | null): unknown[] | null {
  if (!a) return b;
  if (!b) return a;
  const parId = new Map<string, unknown>();
  for (const c of [...a, ...b]) if (estObjet(c)) parId.set(texte(c.id), c);
  return [...parId.values()];
}

/** Beyond this many changed records the whole text is published (the host lays each change by a search). */
const ECARTS_MAX = 200;

function nombreEcarts(ecarts: ReadonlyMap<string, ReadonlySet<string>>): number {
  let n = 0;
  for (const ids of ecarts.values()) n += ids.size;
  return n;
}

/** Account fields a first access sets on the server (the only ones it hands back). */
const STATUTS_INVITATION = new Set(['active', 'reservee', 'consommee', 'expiree', 'annulee']);

function erreurTexte(e: unknown): string {
  return texteErreur(e);
}

export class ControleurCollaboration {
  private etat: EtatCollaboration = etatCollaborationInitial();
  /** The cycle running, for a stop that must wait for it. */
  private cycleEnCours: Promise<void> | null = null;
  /** A cycle came due while one ran: run one more right after. */
  private relancer = false;
  private readonly auditeurs = new Set<() => void>();
  private garde = false;
  private lot: LotEnAttente | null = null;
  /** The pull whose changes are known stored in the database: confirmed to the host at the next pull. */
  private accuseStocke = '';
  /**
   * The key of the snapshot last published with success and the host's name for it. While
   * the snapshot to publish is the same, only the name crosses the bridge: tens of megabytes every 2 s
   * would otherwise be encoded, copied and compared for nothing.
   */
  private publie: { cle: string; jeton: string } | null = null;
  /**
   * The host's name of the last publication it merged (whole or changes): what changed since
   * then can be sent alone. Null when unknown (never published, or an outcome not known).
   */
  private base: string | null = null;
  private readonly cache: CacheTables;
  private readonly pont: PontCollaboration;
  private readonly maintenant: () => number;
  private readonly aleatoire: SourceAleatoire;
  private readonly origine: () => string;
  /** Set by the shell: the signed-in account and the page's profile. */
  utilisateur: Pick<Compte, 'identifiant' | 'nom_complet'> | null = null;
  structure: () => Structure | null = () => null;
  abonnes: Abonnes = {};

  constructor(private readonly options: OptionsControleur) {
    this.pont = options.pont ?? HostBridge;
    this.maintenant = options.maintenant ?? (() => Date.now());
    this.aleatoire = options.aleatoire ?? aleatoireCrypto;
    this.origine = options.origine ?? (() => globalThis.location?.origin ?? '');
    this.cache = new CacheTables(options.store);
  }

  get store(): RecordStore {
    return this.options.store;
  }

  // ---- State shared with the page ------------------------------------------------

  lireEtat = (): EtatCollaboration => this.etat;

  abonner = (auditeur: () => void): (() => void) => {
    this.auditeurs.add(auditeur);
    return () => this.auditeurs.delete(auditeur);
  };

  private changer(partiel: Partial<EtatCollaboration>): void {
    this.etat = { ...this.etat, ...partiel };
    for (const a of this.auditeurs) a();
  }

  /** True while the cycle should run: sharing on and a host present. */
  partageActif(): boolean {
    return this.etat.partage.actif === true && this.pont.hotePresent();
  }

  /** The invitations read at start-up (a stored list only). */
  adopterInvitations(valeur: unknown): void {
    const liste = commeListeInvitations(valeur);
    if (liste) this.changer({ invitations: liste });
  }

  /**
   * Start-up: a server still running from before a reload is shown as on. After a restart
   * of the main device, sharing starts again by itself when it was on and the setting
   * allows it; otherwise the changes the host kept from before (accepted, phones told
   * "ok") are pulled and applied at once.
   */
  async lireEtatServeur(): Promise<void> {
    if (!this.pont.hotePresent()) return;
    try {
      this.changer({ partage: await this.pont.etatServeurWifi() });
    } catch {
      // The idle status stays.
    }
    let reprise = true;
    let etaitActif = false;
    try {
      reprise = (await this.store.lireMeta(CLE_REPRISE_AUTO)) !== false;
      etaitActif = (await this.store.lireMeta(CLE_PARTAGE_ACTIF)) === true;
    } catch {
      // Defaults: restart on, sharing not known to have been on.
    }
    this.changer({ repriseAuto: reprise });
    if (this.etat.partage.actif) return;
    if (reprise && etaitActif) {
      const r = await this.basculerPartageWifi();
      if (r.ok) return;
    }
    await this.executerCycle(false);
  }

  /** The automatic restart setting of the team screen. */
  async definirRepriseAuto(active: boolean): Promise<void> {
    this.changer({ repriseAuto: active });
    await this.store.ecrireMeta(CLE_REPRISE_AUTO, active);
  }

  private async noterPartage(actif: boolean): Promise<void> {
    try {
      await this.store.ecrireMeta(CLE_PARTAGE_ACTIF, actif);
    } catch {
      // Only the automatic restart depends on it.
    }
  }

  private nomUtilisateur(): string {
    return this.utilisateur?.identifiant || 'proprietaire';
  }

  // ---- Snapshot ----------------------------------------------------------------------

  async construireSnapshot(): Promise<string> {
    return (await this.preparerSnapshot()).texte();
  }

  private preparerSnapshot(): Promise<SnapshotPret> {
    return preparerSnapshot({
      store: this.store,
      cache: this.cache,
      identite: this.options.identite,
      invitationsPage: () => this.etat.invitations,
      structurePage: () => this.structure() ?? adopterStructure(undefined),
    });
  }

  /**
   * Publishes a snapshot. The same snapshot as the last one published goes by its name
   * only; when the host no longer holds it (it changed its copy since, or restarted) the
   * whole text follows at once, so every call publishes. The whole text is made only when it
   * is sent, and not kept.
   */
  private async publier(snapshot: SnapshotPret): Promise<void> {
    const dernier = this.publie;
    const ecarts = this.cache.prendreEcarts();
    const aRestater = ecarts !== null && [...ecarts.values()].some((ids) => ids.size > 0);
    if (dernier !== null && dernier.cle === snapshot.cle && !aRestater) {
      let r: ResultatMajSnapshot | undefined;
      try {
        r = await this.pont.reconduireSnapshotWifi(dernier.jeton);
      } catch {
        // A host that cannot take the name is sent the changes or the text.
      }
      if (r?.ok === true) {
        this.noterRevision(r);
        return;
      }
    }
    // Forgotten before sending: a publication whose outcome is unknown is never named.
    const base = this.base;
    this.publie = null;
    this.base = null;
    // With a base known, only the records changed since (a few, usually) cross the bridge and
    // are merged by the host, instead of the whole copy of every table.
    if (base !== null && ecarts !== null && this.pont.publierChangementsWifi && nombreEcarts(ecarts) <= ECARTS_MAX) {
      const changements = this.cache.changementsJson(ecarts);
      if (changements !== null) {
        let r: ResultatMajSnapshot | undefined;
        try {
          r = await this.pont.publierChangementsWifi(base, changements);
        } catch {
          // Whatever the host did with them, the whole text below states everything again.
        }
        if (r?.ok === true) {
          this.nommer(snapshot.cle, r);
          return;
        }
      }
    }
    const r = await this.pont.majSnapshotWifi(snapshot.texte());
    if (r?.ok === true) this.nommer(snapshot.cle, r);
    else this.noterRevision(r);
  }

  private nommer(cle: string, r: ResultatMajSnapshot): void {
    if (typeof r.jeton_publication === 'string' && r.jeton_publication !== '') {
      this.publie = { cle, jeton: r.jeton_publication };
      this.base = r.jeton_publication;
    }
    this.noterRevision(r);
  }

  private noterRevision(r: ResultatMajSnapshot | undefined): void {
    if (typeof r?.revision === 'number') this.changer({ partage: { ...this.etat.partage, revision: r.revision } });
  }

  /** Publishes a new snapshot when sharing is on; failures are left to the next cycle. */
  async publierSiPartage(): Promise<void> {
    if (!this.partageActif()) return;
    try {
      await this.publier(await this.preparerSnapshot());
    } catch {
      // The next cycle publishes.
    }
  }

  // ---- Sharing ------------------------------------------------------------------------

  adresseInvitation(): string {
    const p = this.etat.partage;
    if (p.actif && p.url_base) return p.url_base;
    return this.origine();
  }

  async basculerPartageWifi(): Promise<ResultatAction> {
    if (!this.pont.hotePresent()) return { ok: false, message: MESSAGE_SANS_HOTE };
    try {
      if (this.etat.partage.actif) {
        // A last cycle first (after the one running, if any): what the phones sent up to
        // now reaches the database.
        await this.cycleEnCours;
        await this.cycleCollaboration();
        await this.pont.arreterServeurWifi();
        await this.noterPartage(false);
        this.changer({ partage: statutWifiInactif() });
        await this.journaliser(this.nomUtilisateur(), 'ARRET_WIFI_LOCAL', 'serveur_lan', 'arrete');
        return { ok: true, message: 'Partage Wi-Fi local arrêté. Aucun appareil secondaire ne peut plus se connecter.' };
      }
      // The start merges its own copy: the host keeps no named publication after it.
      this.publie = null;
      this.base = null;
      const etat = await this.pont.demarrerServeurWifi(await this.construireSnapshot(), PORT_WIFI_DEFAUT);
      await this.noterPartage(true);
      const affichee = this.etat.invitationAffichee;
      this.changer({
        partage: etat,
        invitationAffichee:
          affichee && etat.url_base ? { ...affichee, lien_local: lienInvitation(etat.url_base, affichee.code) } : affichee,
      });
      await this.journaliser(this.nomUtilisateur(), 'DEMARRAGE_WIFI_LOCAL', etat.url_base, 'actif');
      return {
        ok: true,
        message: `Partage Wi-Fi local actif sur ${etat.url_base}. Vos collaborateurs peuvent scanner le QR Code ou ouvrir le lien d'invitation.`,
      };
    } catch (e) {
      return { ok: false, message: `Impossible de basculer le serveur Wi-Fi local : ${erreurTexte(e)}` };
    }
  }

  /** A journal entry whose failure does not undo what already happened. */
  private async journaliser(utilisateur: string, action: string, cible: string, details: string): Promise<void> {
    try {
      await this.store.ajouterJournal(utilisateur, action, cible, details);
    } catch {
      // The action itself is done; the journal write failure cannot be reported better here.
    }
  }

  // ---- Invitations ---------------------------------------------------------------------

  /**
   * The statuses the server set, merged by code into the stored list (read again, so that
   * an invitation created meanwhile stays); a status closed here for good stays closed.
   */
  private async fusionnerStatutsInvitations(changements: readonly unknown[]): Promise<void> {
    const statuts = new Map<string, Invitation['statut']>();
    for (const c of changements) {
      if (estObjet(c) && texte(c.code) !== '' && STATUTS_INVITATION.has(texte(c.statut))) statuts.set(texte(c.code), texte(c.statut) as Invitation['statut']);
    }
    const stockee = commeListeInvitations(await this.store.lireMeta(CLE_INVITATIONS)) ?? this.etat.invitations;
    const liste = stockee.map((i) =>
      statuts.has(i.code) && i.statut !== 'consommee' && i.statut !== 'annulee' ? { ...i, statut: statuts.get(i.code)! } : i,
    );
    await this.enregistrerInvitations(liste);
  }

  private async enregistrerInvitations(liste: Invitation[]): Promise<void> {
    this.changer({ invitations: liste });
    await this.store.ecrireMeta(CLE_INVITATIONS, liste);
  }

  /** Creates, stores and shows an invitation for an account; publishes when sharing is on. */
  async nouvelleInvitation(compte: Pick<Compte, 'id' | 'identifiant' | 'nom_complet' | 'telephone_whatsapp'>): Promise<Invitation> {
    const invitation = creerInvitation(
      {
        collaborateurId: compte.id,
        identifiant: compte.identifiant,
        nomComplet: compte.nom_complet,
        telephoneWhatsapp: compte.telephone_whatsapp ?? '',
        adresseBase: this.adresseInvitation(),
      },
      this.maintenant(),
      this.aleatoire,
    );
    await this.enregistrerInvitations(ajouterInvitation(this.etat.invitations, invitation));
    this.changer({ invitationAffichee: invitation });
    await this.publierSiPartage();
    return invitation;
  }

  async inviterDeNouveau(compte: Compte): Promise<ResultatAction> {
    try {
      const inv = await this.nouvelleInvitation(compte);
      return { ok: true, message: `Nouvelle invitation 15 minutes générée pour ${compte.nom_complet} : code ${inv.code}.` };
    } catch (e) {
      return { ok: false, message: erreurTexte(e) };
    }
  }

  async verifierCodeInvitation(saisie: string): Promise<ResultatAction> {
    const code = String(saisie ?? '').trim();
    if (!/^\d{6}$/.test(code)) return { ok: false, message: "Saisissez le code d'invitation à 6 chiffres." };
    const trouvee = this.etat.invitations.find((i) => i.code === code);
    if (!trouvee) return { ok: false, message: "Aucun code d'invitation correspondant trouvé sur cet appareil maître." };
    const controle = controlerInvitation(trouvee, code, this.maintenant());
    if (!controle.valide) return { ok: false, message: controle.raison };
    try {
      await this.enregistrerInvitations(this.etat.invitations.map((i) => (i === trouvee ? { ...i, statut: 'consommee' } : i)));
      await this.store.ajouterJournal(trouvee.identifiant, 'INVITATION_VALIDEE', code, '15min_ok');
    } catch (e) {
      return { ok: false, message: erreurTexte(e) };
    }
    return {
      ok: true,
      message: `Invitation ${code} vérifiée et validée pour ${trouvee.nom_complet} (${trouvee.identifiant}). Ce collaborateur peut se connecter.`,
    };
  }

  // ---- Devices ----------------------------------------------------------------------------

  async revoquerAppareil(token: string, libelle: string): Promise<ResultatAction> {
    try {
      await this.pont.revoquerSessionWifi(token);
    } catch (e) {
      return { ok: false, message: `Impossible de révoquer l'appareil : ${erreurTexte(e)}` };
    }
    await this.journaliser(this.nomUtilisateur(), 'REVOCATION_APPAREIL_WIFI', libelle, token.slice(0, 10));
    const sessions = this.etat.partage.sessions.filter((s: SessionWifi) => s.token !== token);
    this.changer({ partage: { ...this.etat.partage, sessions } });
    return { ok: true, message: `Appareil « ${libelle} » déconnecté et révoqué immédiatement.` };
  }

  // ---- Cycle --------------------------------------------------------------------------------

  private async lireLot(): Promise<LotEnAttente> {
    if (this.lot) return this.lot;
    this.lot = commeLot(await this.store.lireMeta(CLE_LOT_EN_ATTENTE));
    this.accuseStocke = this.lot.accuse;
    return this.lot;
  }

  /** Keeps the remaining batch in memory at once and in the database as soon as it can. */
  private async garderLot(lot: LotEnAttente): Promise<void> {
    this.lot = lot;
    this.changer({ changementsEnAttente: lot.mutations.length });
    await this.store.ecrireMeta(CLE_LOT_EN_ATTENTE, lotEstVide(lot) ? null : lot);
    // Only what reached the database is confirmed to the host: until then it keeps it.
    this.accuseStocke = lot.accuse;
  }

  /**
   * Adds a conflict met by a pulled change to the device's list. A change taken back after
   * an interruption may have raised it already: the same pair is not listed twice.
   */
  private async leverConflit(conflit: ConflitSynchronisation, repris: boolean): Promise<void> {
    if (repris) {
      const liste = listeConflitsPrincipale(this.store);
      if (liste.liste.length === 0) await liste.charger();
      const cle = (c: ConflitSynchronisation) => JSON.stringify([c.table, c.id, c.suppression ?? '', c.local.op_uuid ?? '', c.distant.op_uuid ?? '']);
      if (liste.liste.some((c) => c.source === 'wifi' && cle(c) === cle(conflit))) return;
    }
    await ajouterConflitsAppareil(this.store, [conflit]);
  }

  /**
   * A pulled change the write command refused: a conflict whose other side is the phone's
   * record with the reason under `refus` ("refusé : …"), and a journal entry by its author.
   */
  private async leverRefus(table: string, record: Valeurs, message: string, utilisateur: string, repris: boolean): Promise<void> {
    const id = texte(record.id);
    const stockee = id !== '' ? await this.store.lireFiche<Fiche>(table, id) : undefined;
    const distant: Record<string, unknown> = { ...record };
    const origine = { source: 'wifi' as const, refus: `refusé : ${message}`, auteur: utilisateur };
    const conflit: ConflitSynchronisation = stockee
      ? { table, id, local: stockee as Record<string, unknown>, distant, ...origine }
      : { table, id, local: { id }, distant, ...origine, suppression: 'local' };
    await this.leverConflit(conflit, repris);
    await this.journaliser(utilisateur, 'CHANGEMENT_WIFI_REFUSE', `${table}:${id}`, `${texte(record.op_uuid)} ${message}`.trim());
  }

  /**
   * Another account's change handed over from a shared device (its author revoked since, or
   * away): never applied by itself, it waits in the conflict list for the owner to apply or
   * set aside, journalled with both names. A deletion of a record already gone decides nothing.
   */
  private async leverRemise(table: string, changement: Record<string, unknown>, utilisateur: string, repris: boolean): Promise<void> {
    const pour = texte(changement.remise_de);
    const auteur = (await this.store.lireComptes()).find((c) => c.id === pour);
    const remise = { par: utilisateur, pour: texte(auteur?.identifiant) || pour };
    const suppression = changement.type === 'delete';
    const record = estObjet(changement.record) ? (changement.record as Record<string, unknown>) : null;
    const id = suppression ? texte(changement.id) : texte(record?.id);
    if (id === '' || (!suppression && record === null)) return;
    const stockee = (await this.store.lireFiche<Fiche>(table, id)) as Record<string, unknown> | undefined;
    let conflit: ConflitSynchronisation | null = null;
    if (suppression) {
      if (stockee) conflit = { table, id, local: stockee, distant: { id }, source: 'wifi', suppression: 'distant', remise };
    } else if (record) {
      conflit = stockee
        ? { table, id, local: stockee, distant: record, source: 'wifi', remise }
        : { table, id, local: { id }, distant: record, source: 'wifi', suppression: 'local', remise };
    }
    if (conflit) await this.leverConflit(conflit, repris);
    await this.journaliser(utilisateur, 'CHANGEMENT_WIFI_REMIS', `${table}:${id}`, `${texte(changement.op_uuid)} pour ${remise.pour}`);
  }

  /** Applies one pulled change; false when it is not a change of a module table, or not applied. */
  private async appliquer(changement: unknown, repris: boolean): Promise<boolean> {
    if (!estObjet(changement)) return false;
    const table = texte(changement.table);
    if (!estTableModule(table)) return false;
    const utilisateur = texte(changement.utilisateur) || 'collab_wifi';
    if (texte(changement.remise_de) !== '') {
      await this.leverRemise(table, changement, utilisateur, repris);
      return false;
    }
    if (changement.type === 'upsert' && estObjet(changement.record)) {
      const record = changement.record as Valeurs;
      // The write command also moves the stock of a phone's sale when the
      // option is on: this device is the one authority over stock, and a box
      // already handed over is sold even beyond the sellable stock (the
      // shortfall is recorded).
      const issue = await this.store.ecrireFiche(table, { valeurs: record, lu: lectureChangement(changement, record) }, { utilisateur, controle: 'types' });
      if (issue.statut === 'conflit') {
        // The record changed here since the collaborator read it (the owner saved it
        // after the last publication): both versions wait in the conflict list,
        // nothing is overwritten.
        // A record deleted here since then is shown as its bare id, and keeping that side keeps it deleted.
        const id = texte(record.id);
        const conflit: ConflitSynchronisation = issue.stockee
          ? { table, id, local: issue.stockee, distant: issue.proposee, source: 'wifi', auteur: utilisateur }
          : { table, id, local: { id }, distant: issue.proposee, source: 'wifi', auteur: utilisateur, suppression: 'local' };
        await this.leverConflit(conflit, repris);
        return false;
      }
      if (issue.statut === 'refusee') {
        // Accepted by the server (the phone was told "ok") yet refused here: never dropped in
        // silence. It waits in the conflict list with its values and the reason, journalled.
        await this.leverRefus(table, record, issue.message, utilisateur, repris);
        return false;
      }
      return issue.statut === 'ecrite';
    }
    if (changement.type === 'delete' && texte(changement.id) !== '') {
      const id = texte(changement.id);
      const stockee = await this.store.lireFiche<Fiche>(table, id);
      // A change taken back after an interruption may already be applied.
      if (repris && stockee === undefined) return false;
      // A record the owner changed since the phone read it is not deleted: both sides wait in
      // the conflict list (the phone's side is the deletion), the owner chooses.
      if (stockee !== undefined && 'base_op_uuid' in changement && stockee.op_uuid !== texte(changement.base_op_uuid)) {
        const conflit: ConflitSynchronisation = { table, id, local: stockee as Record<string, unknown>, distant: { id }, source: 'wifi', auteur: utilisateur, suppression: 'distant' };
        await this.leverConflit(conflit, repris);
        return false;
      }
      await this.store.supprimerFiches(table, [id], utilisateur);
      return true;
    }
    return false;
  }

  /**
   * One pull, apply and publish cycle. Never fails: a failure ends the cycle,
   * and the pulled changes not yet applied stay stored for the next one.
   * Failures in a row are counted for the team screen.
   */
  async cycleCollaboration(): Promise<void> {
    if (!this.partageActif()) return;
    // A cycle due while one runs is not waited for, but runs once right after it: with a
    // large database a cycle can outlast the 2 s tick, and a change accepted meanwhile
    // would otherwise wait for the tick after next.
    if (this.garde) {
      this.relancer = true;
      return;
    }
    await this.executerCycle(true);
  }

  private executerCycle(publier: boolean): Promise<void> {
    if (this.garde || !this.pont.hotePresent()) return this.cycleEnCours ?? Promise.resolve();
    this.garde = true;
    this.cycleEnCours = (async () => {
      do {
        this.relancer = false;
        await this.cycle(publier);
      } while (this.relancer && this.partageActif());
    })().finally(() => {
      this.garde = false;
      this.cycleEnCours = null;
    });
    return this.cycleEnCours;
  }

  private async cycle(publier: boolean): Promise<void> {
    try {
      let lot = await this.lireLot();
      const dejaStockes = lot.mutations.length;
      const tirage = await this.pont.tirerMutationsWifi(this.accuseStocke);
      // A batch handed over again (not confirmed before a restart) is applied once: what is
      // already waiting here or was applied is left out.
      const tirees: unknown[] = Array.isArray(tirage?.mutations) ? tirage.mutations : [];
      const connues = new Set([...lot.mutations.map(opDe), ...lot.appliquees]);
      const recues = tirees.filter((m) => opDe(m) === '' || !connues.has(opDe(m)));
      const comptesMaj = Array.isArray(tirage?.comptes_maj) && tirage.comptes_maj.length > 0 ? tirage.comptes_maj : null;
      const invitationsMaj = Array.isArray(tirage?.invitations_maj) ? tirage.invitations_maj : null;
      // Every pulled change is stated again at the next publication, applied or not: one
      // refused here (conflict) is still laid over the server's copy until then.
      for (const m of tirees) {
        if (!estObjet(m)) continue;
        const table = texte(m.table);
        const id = estObjet(m.record) ? texte(m.record.id) : texte(m.id);
        if (estTableModule(table) && id !== '') this.cache.restater(table, id);
      }
      if (tirees.length > 0 || comptesMaj || invitationsMaj) {
        lot = {
          ...lot,
          mutations: [...lot.mutations, ...recues],
          comptes_maj: fusionnerComptes(lot.comptes_maj, comptesMaj),
          invitations_maj: invitationsMaj ?? lot.invitations_maj,
          accuse: typeof tirage?.jeton_tirage === 'string' ? tirage.jeton_tirage : '',
        };
        await this.garderLot(lot);
      }

      let appliques = 0;
      let rang = 0;
      try {
        while (lot.mutations.length > 0) {
          const [premier, ...reste] = lot.mutations;
          if (await this.appliquer(premier, rang === 0 && dejaStockes > 0)) appliques += 1;
          rang += 1;
          const op = opDe(premier);
          lot = { ...lot, mutations: reste, appliquees: op === '' ? lot.appliquees : [...lot.appliquees, op].slice(-APPLIQUEES_MAX) };
          await this.garderLot(lot);
        }
      } finally {
        if (appliques > 0) this.abonnes.donneesAppliquees?.();
      }

      if (lot.comptes_maj) {
        await accepterComptesRecus(this.store, lot.comptes_maj, this.options.fabrique);
        lot = { ...lot, comptes_maj: null };
        await this.garderLot(lot);
        this.changer({ versionComptes: this.etat.versionComptes + 1 });
        this.abonnes.comptesModifies?.();
      }
      if (lot.invitations_maj) {
        await this.fusionnerStatutsInvitations(lot.invitations_maj);
        lot = { ...lot, invitations_maj: null };
        await this.garderLot(lot);
      }

      const partage = { ...this.etat.partage };
      if (Array.isArray(tirage?.sessions)) partage.sessions = tirage.sessions;
      if (typeof tirage?.revision === 'number') partage.revision = tirage.revision;
      this.changer({ partage });

      if (publier) await this.publier(await this.preparerSnapshot());
      if (this.etat.echecsCycle > 0) this.changer({ echecsCycle: 0, erreurCycle: '' });
    } catch (e) {
      // What was pulled and not applied waits in the stored batch; the team screen says so
      // once cycles keep failing (storage full, for example).
      this.changer({ echecsCycle: this.etat.echecsCycle + 1, erreurCycle: erreurTexte(e) });
    }
  }

  /**
   * The quick look between two cycles: a change the server accepted is pulled and applied
   * at once rather than at the next 2-second cycle. Asking the host costs next to nothing;
   * nothing is asked while a cycle runs (it pulls anyway).
   */
  async verifierEnAttente(): Promise<void> {
    if (!this.partageActif() || this.garde || !this.pont.hotePresent()) return;
    let statut: StatutWifi;
    try {
      statut = await this.pont.etatServeurWifi();
    } catch {
      return;
    }
    if (statut.en_attente === true) await this.cycleCollaboration();
  }

  /** After an account was revoked or reactivated: publish, then pull at once. */
  async apresChangementCompte(): Promise<void> {
    if (!this.partageActif()) return;
    await this.publierSiPartage();
    await this.cycleCollaboration();
  }
}

/**
 * What a collaborator's change says it read. The server hands over, with each change, the
 * identity of the version it was based on (`base_op_uuid`, empty for a creation): the
 * change is written only over that very version. Changes queued by an older server say
 * it with the base version and the record's `op_uuid_base`.
 */
function lectureChangement(changement: Record<string, unknown>, record: Valeurs): LectureFiche | null {
  if (typeof changement.base_op_uuid === 'string') {
    return changement.base_op_uuid === '' ? null : { version: 0, op_uuid: changement.base_op_uuid };
  }
  const version = Number(changement.base_version);
  if (!Number.isFinite(version) || version <= 0) return null;
  return { version, op_uuid: typeof record.op_uuid_base === 'string' ? record.op_uuid_base : '' };
}
