// Test support: an in-memory stand-in for the host's collaboration commands,
// keeping what the controller published and a queue of accepted changes.

import { statutWifiInactif, type ResultatTirage, type SessionWifi, type StatutWifi } from '../bridge/hostBridge';
import type { PontCollaboration } from './controleur';

export class PontDeTest implements PontCollaboration {
  present = true;
  actif = false;
  revision = 1;
  file: unknown[] = [];
  comptesMaj: unknown[] | null = null;
  invitationsMaj: unknown[] | null = null;
  sessions: SessionWifi[] = [];
  publies: string[] = [];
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
    };
  }

  async demarrerServeurWifi(snapshotJson: string): Promise<StatutWifi> {
    if (this.echecDemarrage) throw new Error(this.echecDemarrage);
    JSON.parse(snapshotJson);
    this.publies.push(snapshotJson);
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

  async majSnapshotWifi(snapshotJson: string): Promise<{ ok: boolean; revision: number }> {
    JSON.parse(snapshotJson);
    this.publies.push(snapshotJson);
    this.revision += 1;
    return { ok: true, revision: this.revision };
  }

  async tirerMutationsWifi(): Promise<ResultatTirage> {
    this.tirages += 1;
    if (this.attenteTirage) await this.attenteTirage;
    const r: ResultatTirage = {
      mutations: this.file,
      comptes_maj: this.comptesMaj ?? undefined,
      invitations_maj: this.invitationsMaj ?? undefined,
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
