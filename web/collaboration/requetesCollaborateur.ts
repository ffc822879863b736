// Requests of a collaborator device to the main device's server (same origin,
// "/api/wifi/..."), each turned into a plain result: refusals, conflicts and
// network failures are values, never exceptions, except where a screen must
// tell a network failure from a refusal (join and sign-in: `ErreurReseau`).

import { genererSel, hacherSecret } from '../access';
import { bytesToHex, conclure, initier, prs, sceller } from './canal';
import { CHEMIN_CANAL, commeReponse, enveloppe, lirePoignee, ouvrirReponse, poignee } from './canalSession';
import { ecrireJeton, stockageNavigateur, type ChangementWifi, type Stockage } from './stockageCollaborateur';
import { estObjet } from '../engine/objets';

/** An answer body of the API: `ok`, `erreur` and the route's own keys. */
export type ReponseApi = Record<string, unknown> & { ok?: unknown; erreur?: unknown };

export interface OptionsRequete {
  /** The fetch to use (the page's by default). */
  fetch?: typeof fetch;
  /** Address put before the paths; empty (same origin) in the page. */
  base?: string;
  /** Deadline of each request in milliseconds (`DELAI_REQUETE_MS` by default). */
  delaiMs?: number;
}

/**
 * Deadline of a request: with the Wi-Fi up and the main PC asleep, an answer never comes
 * and the system's TCP timeout is minutes long. A change whose request times out is
 * queued like an offline one (its op_uuid makes a late duplicate harmless).
 */
export const DELAI_REQUETE_MS = 6000;
/** The copy can weigh megabytes over a slow Wi-Fi: its read gets more time. */
export const DELAI_SNAPSHOT_MS = 20000;

/** A signal that aborts after `ms` (older phone browsers lack `AbortSignal.timeout`). */
export function signalDelai(ms: number): AbortSignal {
  if (typeof AbortSignal.timeout === 'function') return AbortSignal.timeout(ms);
  const controleur = new AbortController();
  setTimeout(() => controleur.abort(new DOMException('Délai dépassé', 'TimeoutError')), ms);
  return controleur.signal;
}

/** The main device could not be reached (or answered something that is not the API). */
export class ErreurReseau extends Error {
  constructor(cause?: unknown) {
    super('Réseau Wi-Fi injoignable.', { cause });
    this.name = 'ErreurReseau';
  }
}

export const MESSAGE_RESEAU_SNAPSHOT = 'Réseau Wi-Fi temporairement inaccessible.';
export const MESSAGE_SNAPSHOT_REVOQUE = 'Session expirée ou révoquée par le Propriétaire.';
export const MESSAGE_MUTATION_REVOQUEE = 'Session révoquée ou expirée.';
export const MESSAGE_MUTATION_ROLE = 'Action refusée pour votre rôle.';
export const MESSAGE_MUTATION_CONFLIT = 'Conflit de version.';
export const MESSAGE_MUTATION_HORS_LIGNE = 'Hors ligne : opération mise en attente de synchronisation.';

/** The server's `erreur` when it is a non-empty text, else the fallback. */
export function erreurOu(reponse: unknown, defaut: string): string {
  const e = estObjet(reponse) ? reponse.erreur : undefined;
  return typeof e === 'string' && e !== '' ? e : defaut;
}

async function appeler(chemin: string, init: RequestInit, options: OptionsRequete, delaiMs = DELAI_REQUETE_MS): Promise<Response> {
  const f = options.fetch ?? globalThis.fetch.bind(globalThis);
  try {
    // The signal also bounds the reading of the body.
    return await f(`${options.base ?? ''}${chemin}`, { cache: 'no-store', signal: signalDelai(options.delaiMs ?? delaiMs), ...init });
  } catch (e) {
    throw new ErreurReseau(e);
  }
}

/** The body as a JSON object, or null when it is not one (or could not be read in time). */
async function corpsJson(reponse: Response): Promise<ReponseApi | null> {
  try {
    const valeur: unknown = JSON.parse(await reponse.text());
    return estObjet(valeur) ? valeur : null;
  } catch {
    return null;
  }
}

/** A JSON answer, whatever its status; a body that is not a JSON object counts as a network failure. */
async function json(chemin: string, init: RequestInit, options: OptionsRequete): Promise<ReponseApi> {
  const reponse = await appeler(chemin, init, options);
  const corps = await corpsJson(reponse);
  if (!corps) throw new ErreurReseau(`réponse non JSON (${reponse.status})`);
  return corps;
}

const ENTETES_JSON = { 'Content-Type': 'application/json', Accept: 'application/json' };

export const MESSAGE_SESSION_ILLISIBLE = 'Session Wi-Fi illisible : reconnectez-vous.';

/**
 * One request of a signed-in session through the sealed channel; the answer, once opened,
 * as a Response (status, ETag, JSON body). A channel refusal (unknown session, replay…) is
 * the server's plain 401. Throws `ErreurReseau`.
 */
export async function appelerScelle(
  jeton: string,
  route: string,
  corps: unknown,
  options: OptionsRequete,
  delaiMs = DELAI_REQUETE_MS,
  etiquette = '',
  stockage?: Stockage | null,
): Promise<Response> {
  const session = lirePoignee(jeton);
  if (!session) return new Response(JSON.stringify({ ok: false, erreur: MESSAGE_SESSION_ILLISIBLE }), { status: 401 });
  const { octets, compteur } = enveloppe(session, route, corps, etiquette, stockage);
  const reponse = await appeler(
    CHEMIN_CANAL,
    { method: 'POST', headers: { 'Content-Type': 'application/octet-stream' }, body: octets as BodyInit },
    options,
    delaiMs,
  );
  if (reponse.status !== 200 || !(reponse.headers.get('Content-Type') ?? '').includes('octet-stream')) return reponse;
  let ouverte;
  try {
    ouverte = await ouvrirReponse(session.cleHote, compteur, session.token, new Uint8Array(await reponse.arrayBuffer()));
  } catch (e) {
    throw new ErreurReseau(e);
  }
  if (!ouverte || ouverte.statut < 200 || ouverte.statut > 599) throw new ErreurReseau('réponse scellée illisible');
  return commeReponse(ouverte);
}

// ---- Join and sign-in --------------------------------------------------------------------

/** Presents an invitation code. Throws `ErreurReseau` when the main device cannot be reached. */
export function rejoindreEquipe(code: string, libelle: string, options: OptionsRequete = {}): Promise<ReponseApi> {
  return json(
    '/api/wifi/rejoindre',
    { method: 'POST', headers: ENTETES_JSON, body: JSON.stringify({ code: String(code ?? '').trim(), device_label: libelle }) },
    options,
  );
}

/** First sign-in step: the account's salt and flags. Throws `ErreurReseau`. */
export function demanderSel(identifiant: string, options: OptionsRequete = {}): Promise<ReponseApi> {
  const cle = encodeURIComponent(String(identifiant ?? '').trim().toLowerCase());
  return json(`/api/wifi/salt?identifiant=${cle}`, { method: 'GET', headers: { Accept: 'application/json' } }, options);
}

/** The key left by this device's last sign-in of an account (local storage), or ''. */
const CLE_APPAREIL = 'talmeo-wifi-cle-appareil';

function lireClesAppareil(stockage: Stockage | null): Record<string, string> {
  try {
    const v = JSON.parse(stockage?.getItem(CLE_APPAREIL) ?? '{}') as unknown;
    return v && typeof v === 'object' ? (v as Record<string, string>) : {};
  } catch {
    return {};
  }
}

function ecrireCleAppareil(identifiant: string, cle: string, stockage: Stockage | null): void {
  try {
    stockage?.setItem(CLE_APPAREIL, JSON.stringify({ ...lireClesAppareil(stockage), [identifiant]: cle }));
  } catch {
    // Without it this device is slowed like any other while the account is under attack.
  }
}

export interface Identifiants {
  identifiant: string;
  sel: string;
  pin: string;
  /** Only when the account has a password. */
  motDePasse?: string;
  /** The invitation code accepted before, if any. */
  codeInvite?: string;
  /** First access only. */
  nouveauPin?: string;
  nouveauMotDePasse?: string;
  libelleAppareil: string;
}

export interface OptionsConnexion extends OptionsRequete {
  /** Where the received session is kept (session storage by default). */
  stockage?: Stockage | null;
  /** Where the device key is kept (local storage by default). */
  stockageAppareil?: Stockage | null;
  /** Digest function (tests use fewer iterations). */
  hacher?: (secret: string, selHex: string) => Promise<string>;
  nouveauSel?: () => string;
}

const hacherParDefaut = (s: string, sel: string) => hacherSecret(s, sel);

export const MESSAGE_CONNEXION_ILLISIBLE = "Réponse de l'appareil maître illisible : recommencez la connexion.";

/**
 * Signs in by key exchange (host/collaboration/canal_scelle.h): the digests are computed
 * first, then the challenge is asked with this device's share, and the sign-in sends, sealed
 * under the agreed key, the invitation code, the label, this device's key and, at first
 * access, the new digests under a new salt. Neither digest nor proof ever travels. An
 * accepted answer's session is stored. Throws `ErreurReseau`.
 */
export async function connecterCollaborateur(ids: Identifiants, options: OptionsConnexion = {}): Promise<ReponseApi> {
  const hacher = options.hacher ?? hacherParDefaut;
  const identifiant = String(ids.identifiant ?? '').trim().toLowerCase();
  const pin = await hacher(ids.pin, ids.sel);
  const mdp = ids.motDePasse ? await hacher(ids.motDePasse, ids.sel) : '';
  const nouveaux = { nouveau_sel_hex: '', nouveau_pin_hash_hex: '', nouveau_mdp_hash_hex: '' };
  if (ids.nouveauPin !== undefined && /^\d{6}$/.test(ids.nouveauPin)) {
    nouveaux.nouveau_sel_hex = (options.nouveauSel ?? genererSel)();
    nouveaux.nouveau_pin_hash_hex = await hacher(ids.nouveauPin, nouveaux.nouveau_sel_hex);
    if (ids.nouveauMotDePasse !== undefined && ids.nouveauMotDePasse.length >= 6) {
      nouveaux.nouveau_mdp_hash_hex = await hacher(ids.nouveauMotDePasse, nouveaux.nouveau_sel_hex);
    }
  }
  const init = initier(prs(pin, mdp), identifiant);
  const publics = { identifiant, sid: bytesToHex(init.sid), ya: bytesToHex(init.Ya) };
  const defi = await json('/api/wifi/defi', { method: 'POST', headers: ENTETES_JSON, body: JSON.stringify(publics) }, options);
  if (defi.ok !== true || typeof defi.defi !== 'string' || typeof defi.yb !== 'string') return defi;
  const cles = conclure(init, defi.yb, defi.defi);
  if (!cles) return { ok: false, erreur: MESSAGE_CONNEXION_ILLISIBLE };
  const stockageAppareil = options.stockageAppareil === undefined ? stockageNavigateur('localStorage') : options.stockageAppareil;
  const interieur = {
    code_invite: ids.codeInvite ?? '',
    device_label: ids.libelleAppareil,
    cle_appareil: lireClesAppareil(stockageAppareil)[identifiant] ?? '',
    ...nouveaux,
  };
  const te = new TextEncoder();
  const scelle = sceller(cles.telephone, 0, te.encode(defi.defi), te.encode(JSON.stringify(interieur)));
  const reponse = await appeler(
    '/api/wifi/login',
    { method: 'POST', headers: ENTETES_JSON, body: JSON.stringify({ ...publics, defi: defi.defi, scelle: bytesToHex(scelle) }) },
    options,
  );
  if (!(reponse.headers.get('Content-Type') ?? '').includes('octet-stream')) {
    const corps = await corpsJson(reponse);
    if (!corps) throw new ErreurReseau(`réponse non JSON (${reponse.status})`);
    return corps;
  }
  const ouverte = await ouvrirReponse(cles.hote, 0, defi.defi, new Uint8Array(await reponse.arrayBuffer())).catch(() => null);
  let corps: unknown = null;
  try {
    corps = ouverte ? JSON.parse(ouverte.corps) : null;
  } catch {
    corps = null;
  }
  if (!estObjet(corps)) return { ok: false, erreur: MESSAGE_CONNEXION_ILLISIBLE };
  if (corps.ok === true && typeof corps.token === 'string' && /^[0-9a-f]{64}$/.test(corps.token)) {
    const jeton = poignee(corps.token, cles.telephone, cles.hote);
    ecrireJeton(jeton, options.stockage === undefined ? stockageNavigateur('sessionStorage') : options.stockage);
    if (typeof corps.cle_appareil === 'string') ecrireCleAppareil(identifiant, corps.cle_appareil, stockageAppareil);
    return { ...corps, token: jeton };
  }
  return corps;
}

// ---- Change of one's own PIN and password ---------------------------------------------------

export const MESSAGE_ACCES_INJOIGNABLE = "Impossible de joindre l'appareil maître sur le réseau Wi-Fi local.";
export const MESSAGE_ACCES_REFUSE = "Modification refusée par l'appareil maître.";

export interface ChangementAcces {
  identifiant: string;
  pinActuel: string;
  /** The current password, when the account has one. */
  motDePasseActuel?: string;
  nouveauPin: string;
  /** Empty or absent: the current password is kept. */
  nouveauMotDePasse?: string;
}

export interface ResultatChangementAcces {
  ok: boolean;
  /** The session is over (401). */
  revoque?: boolean;
  erreur?: string;
  compte?: unknown;
}

/**
 * Replaces the signed-in account's PIN (and password): the current digests (the
 * proof) and the new ones (under a new salt, the current password hashed again
 * under it when it is kept) travel sealed in the session's channel. The server
 * then ends every other session of the account.
 */
export async function changerAcces(
  jeton: string,
  c: ChangementAcces,
  options: OptionsConnexion = {},
): Promise<ResultatChangementAcces> {
  const hacher = options.hacher ?? hacherParDefaut;
  const identifiant = String(c.identifiant ?? '').trim().toLowerCase();
  try {
    const sel = await demanderSel(identifiant, options);
    if (sel.ok !== true || typeof sel.sel_hex !== 'string') return { ok: false, erreur: erreurOu(sel, MESSAGE_ACCES_REFUSE) };
    const aMotDePasse = sel.a_mot_de_passe === true;
    const pinActuel = await hacher(c.pinActuel, sel.sel_hex);
    const mdpActuel = aMotDePasse ? await hacher(c.motDePasseActuel ?? '', sel.sel_hex) : '';
    const nouveau_sel_hex = (options.nouveauSel ?? genererSel)();
    const nouveauPin = await hacher(c.nouveauPin, nouveau_sel_hex);
    const motDePasse = c.nouveauMotDePasse || (aMotDePasse ? (c.motDePasseActuel ?? '') : '');
    const nouveauMdp = motDePasse ? await hacher(motDePasse, nouveau_sel_hex) : '';
    // The current digests prove the secrets; all of it travels sealed in the session's channel.
    const corps = {
      pin_hash_hex: pinActuel,
      mot_de_passe_hash_hex: mdpActuel,
      nouveau_sel_hex,
      nouveau_pin_hash_hex: nouveauPin,
      nouveau_mdp_hash_hex: nouveauMdp,
    };
    const reponse = await appelerScelle(jeton, '/api/wifi/changer-acces', corps, options, DELAI_REQUETE_MS, '', options.stockage);
    const recu = await corpsJson(reponse);
    if (reponse.status === 401) return { ok: false, revoque: true, erreur: erreurOu(recu, MESSAGE_MUTATION_REVOQUEE) };
    if (recu?.ok === true) return { ok: true, compte: recu.compte };
    return { ok: false, erreur: erreurOu(recu, MESSAGE_ACCES_REFUSE) };
  } catch (e) {
    if (e instanceof ErreurReseau) return { ok: false, erreur: MESSAGE_ACCES_INJOIGNABLE };
    throw e;
  }
}

// ---- Snapshot ---------------------------------------------------------------------------

export interface ResultatSnapshot extends ReponseApi {
  ok: boolean;
  /** The session is over (401 or 403). */
  revoque?: boolean;
  erreur?: string;
  /** The server answered 304: this is the copy received before, unchanged. */
  nonModifie?: boolean;
}

/**
 * The last copy received with its `ETag`, so that an idle refresh costs a
 * 304 instead of the whole copy. Tied to one token.
 */
export class CacheSnapshot {
  jeton = '';
  etag = '';
  corps: ReponseApi | null = null;

  vider(): void {
    this.jeton = '';
    this.etag = '';
    this.corps = null;
  }
}

const cacheParDefaut = new CacheSnapshot();

export interface OptionsSnapshot extends OptionsRequete {
  cache?: CacheSnapshot;
}

/** A read of the copy started before anyone asked for it, and the token it was made with. */
let lectureAnticipee: { jeton: string; base: string; reponse: Promise<Response> } | null = null;

/**
 * Starts reading the copy with this token now, while the rest of the page
 * starts (script, first render, detection): on a phone the copy is the
 * longest wait before the first list. The first `lireSnapshot` with the same
 * token and base and nothing cached takes this read over instead of sending its own.
 */
export function anticiperSnapshot(jeton: string, options: OptionsRequete = {}): void {
  if (!jeton || lectureAnticipee) return;
  const reponse = appelerScelle(jeton, '/api/wifi/snapshot', {}, options, DELAI_SNAPSHOT_MS);
  // A failure is reported to the read that takes it over (or to nobody).
  reponse.catch(() => undefined);
  lectureAnticipee = { jeton, base: options.base ?? '', reponse };
}

/** The read started ahead for this token and base, handed over once; null when there is none. */
function reprendreLectureAnticipee(jeton: string, options: OptionsRequete): Promise<Response> | null {
  const lecture = lectureAnticipee;
  if (!lecture || lecture.jeton !== jeton || lecture.base !== (options.base ?? '')) return null;
  lectureAnticipee = null;
  return lecture.reponse;
}

/** Reads the server's copy with the session token. */
export async function lireSnapshot(jeton: string, options: OptionsSnapshot = {}): Promise<ResultatSnapshot> {
  const cache = options.cache ?? cacheParDefaut;
  if (cache.jeton !== jeton) cache.vider();
  const etiquette = cache.etag && cache.corps ? cache.etag : '';
  let reponse: Response;
  try {
    const anticipee = cache.etag && cache.corps ? null : reprendreLectureAnticipee(jeton, options);
    reponse = await (anticipee ?? appelerScelle(jeton, '/api/wifi/snapshot', {}, options, DELAI_SNAPSHOT_MS, etiquette));
  } catch {
    return { ok: false, erreur: MESSAGE_RESEAU_SNAPSHOT };
  }
  if (reponse.status === 401 || reponse.status === 403) {
    cache.vider();
    return { ok: false, revoque: true, erreur: erreurOu(await corpsJson(reponse), MESSAGE_SNAPSHOT_REVOQUE) };
  }
  if (reponse.status === 304 && cache.corps) {
    return { ...cache.corps, ok: cache.corps.ok === true, nonModifie: true } as ResultatSnapshot;
  }
  const corps = await corpsJson(reponse);
  if (!corps) return { ok: false, erreur: MESSAGE_RESEAU_SNAPSHOT };
  const etag = reponse.headers.get('ETag');
  if (reponse.ok && corps.ok === true && etag) {
    cache.jeton = jeton;
    cache.etag = etag;
    cache.corps = corps;
  } else {
    cache.vider();
  }
  return { ...corps, ok: corps.ok === true } as ResultatSnapshot;
}

// ---- Mutations and logout ---------------------------------------------------------------------

export interface ResultatMutation {
  ok: boolean;
  revoque?: boolean;
  conflit?: boolean;
  horsLigne?: boolean;
  idempotent?: boolean;
  erreur?: string;
  current?: unknown;
  record?: unknown;
  revision?: unknown;
  [cle: string]: unknown;
}

/** Sends one change; `force` overwrites despite a version conflict. */
export async function envoyerMutation(
  jeton: string,
  changement: ChangementWifi,
  force = false,
  options: OptionsRequete = {},
): Promise<ResultatMutation> {
  let reponse: Response;
  try {
    reponse = await appelerScelle(jeton, '/api/wifi/mutate', { ...changement, force }, options);
  } catch {
    return { ok: false, horsLigne: true, erreur: MESSAGE_MUTATION_HORS_LIGNE };
  }
  const corps = await corpsJson(reponse);
  switch (reponse.status) {
    case 401:
      return { ok: false, revoque: true, erreur: erreurOu(corps, MESSAGE_MUTATION_REVOQUEE) };
    case 403:
      return { ok: false, erreur: erreurOu(corps, MESSAGE_MUTATION_ROLE) };
    case 409:
      // A conflict whose answer could not be read is retried later, never dropped.
      if (!corps) return { ok: false, horsLigne: true, erreur: MESSAGE_MUTATION_HORS_LIGNE };
      return {
        ok: false,
        conflit: true,
        current: corps?.current,
        revision: corps?.revision,
        erreur: erreurOu(corps, MESSAGE_MUTATION_CONFLIT),
      };
  }
  if (!corps) return { ok: false, horsLigne: true, erreur: MESSAGE_MUTATION_HORS_LIGNE };
  return corps as ResultatMutation;
}

export interface OptionsDeconnexion extends OptionsRequete {
  stockage?: Stockage | null;
}

/** Erases the stored token, then tells the server; every error is ignored. */
export async function deconnecterCollaborateur(jeton: string, options: OptionsDeconnexion = {}): Promise<void> {
  ecrireJeton(null, options.stockage === undefined ? stockageNavigateur('sessionStorage') : options.stockage);
  try {
    const reponse = await appelerScelle(jeton, '/api/wifi/logout', {}, options);
    await reponse.body?.cancel();
  } catch {
    // The session ends on this device whatever the server says.
  }
}
