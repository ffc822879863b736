// Test support: an in-memory stand-in for the host's collaboration commands,
// keeping what the controller published and a queue of accepted changes. Like
// the host, it keeps the last text merged and names it by a token, until its
// own state changes (a pull that hands something over, a start, `contenuModifie`).

import { statutWifiInactif, type ResultatMajSnapshot, type ResultatTirage, type SessionWifi, type StatutWifi } from '../bridge/hostBridge';
import type { PontCollaboration } from './controleur';

export class PontDeTest implements PontCollaboration {
  present = true;
  actif = false;
  revision = 1;
  file: unknown[] = [];
  comptesMaj: unknown[] | null = null;
  invitationsMaj: unknown[] | null = null;
  sessions: SessionWifi[] = [];
  /** Whole texts received by a publication. */
  publies: string[] = [];
  /** Tokens of publications sent again by name and accepted. */
  reconduits: string[] = [];
  /** Tokens refused (the whole text was asked for). */
  refuses: string[] = [];
  /** The text kept and its number; null once the server's own state changed. */
  private garde: { texte: string; numero: number } | null = null;
  private numero = 0;
  /** False: answers without a token, as a host that keeps no named publication. */
  nommePublications = true;
  tirages = 0;
  revoques: string[] = [];
  echecDemarrage: string | null = null;
  echecRevocation: string | null = null;
  /** Resolved before a pull answers (lets a test hold a cycle open). */
  attenteTirage: Promise<void> | null = null;

  hotePresent(): boolean {
    return this.present;
  }

  private document(): StatutWifi {
    return {
      actif: this.actif,
      ip: '192.168.1.23',
      port: 47820,
      url_base: this.actif ? 'http://192.168.1.23:47820' : '',
      sessions: this.sessions,
      revision: this.revision,
      en_attente: this.file.length > 0 || this.comptesMaj !== null || this.invitationsMaj !== null,
    };
  }

  async demarrerServeurWifi(snapshotJson: string): Promise<StatutWifi> {
    if (this.echecDemarrage) throw new Error(this.echecDemarrage);
    JSON.parse(snapshotJson);
    this.publies.push(snapshotJson);
    this.garde = null;
    this.actif = true;
    this.revision += 1;
    return this.document();
  }

  async arreterServeurWifi(): Promise<{ ok: true }> {
    this.actif = false;
    return { ok: true };
  }

  async etatServeurWifi(): Promise<StatutWifi> {
    return this.present ? this.document() : statutWifiInactif();
  }

  /** The server changed its copy by itself: the kept publication no longer describes it. */
  contenuModifie(): void {
    this.garde = null;
  }

  private jeton(): string {
    return this.garde ? `${this.garde.numero}-${this.garde.texte.length}` : '';
  }

  async majSnapshotWifi(snapshotJson: string): Promise<ResultatMajSnapshot> {
    this.publies.push(snapshotJson);
    if (this.garde?.texte !== snapshotJson) {
      JSON.parse(snapshotJson);
      this.numero += 1;
      this.garde = { texte: snapshotJson, numero: this.numero };
    }
    this.revision += 1;
    return this.nommePublications ? { ok: true, revision: this.revision, jeton_publication: this.jeton() } : { ok: true, revision: this.revision };
  }

  async reconduireSnapshotWifi(jeton: string): Promise<ResultatMajSnapshot> {
    if (this.garde === null || jeton !== this.jeton()) {
      this.refuses.push(jeton);
      return { ok: false, revision: 0, texte_requis: true };
    }
    this.reconduits.push(jeton);
    this.revision += 1;
    return { ok: true, revision: this.revision, jeton_publication: jeton };
  }

  /** What the last pull handed over, until a pull confirms it by its name (as the host does). */
  remise: { jeton: string; mutations: unknown[]; comptes_maj: unknown[] | null; invitations_maj: unknown[] | null } | null = null;
  /** The `accuse` of each pull. */
  accuses: string[] = [];
  private numeroRemise = 0;

  async tirerMutationsWifi(accuse = ''): Promise<ResultatTirage> {
    this.tirages += 1;
    this.accuses.push(accuse);
    if (this.attenteTirage) await this.attenteTirage;
    if (this.remise && accuse === this.remise.jeton) this.remise = null;
    const nouveau = this.file.length > 0 || this.comptesMaj !== null || this.invitationsMaj !== null;
    if (nouveau) this.garde = null;
    if (nouveau || this.remise) {
      const avant = this.remise;
      const joindre = (a: unknown[] | null | undefined, b: unknown[] | null) => (a || b ? [...(a ?? []), ...(b ?? [])] : null);
      this.remise = {
        jeton: nouveau || !avant ? `t${++this.numeroRemise}` : avant.jeton,
        mutations: [...(avant?.mutations ?? []), ...this.file],
        comptes_maj: joindre(avant?.comptes_maj, this.comptesMaj),
        invitations_maj: joindre(avant?.invitations_maj, this.invitationsMaj),
      };
    }
    const r: ResultatTirage = {
      mutations: this.remise?.mutations ?? [],
      comptes_maj: this.remise?.comptes_maj ?? undefined,
      invitations_maj: this.remise?.invitations_maj ?? undefined,
      jeton_tirage: this.remise?.jeton ?? '',
      sessions: this.sessions,
      revision: this.revision,
    };
    this.file = [];
    this.comptesMaj = null;
    this.invitationsMaj = null;
    return r;
  }

  async revoquerSessionWifi(token: string): Promise<{ ok: true }> {
    if (this.echecRevocation) throw new Error(this.echecRevocation);
    this.revoques.push(token);
    return { ok: true };
  }

  dernierPublie(): Record<string, unknown> {
    return JSON.parse(this.publies[this.publies.length - 1]) as Record<string, unknown>;
  }
}
