// Test support for the collaborator client: browser storage in memory (and
// one that refuses writes), and a scripted stand-in for fetch that records
// every request. Imported by unit tests only.

import { sha256 } from '@noble/hashes/sha2.js';
import { bytesToHex, deriverCles, generateur, hexToBytes, isk, multiplier, ouvrir, scalaire, sceller } from './canal';
import { poignee } from './canalSession';
import type { Stockage } from './stockageCollaborateur';

export class StockageMemoire implements Stockage {
  readonly valeurs = new Map<string, string>();
  getItem(cle: string): string | null {
    return this.valeurs.get(cle) ?? null;
  }
  setItem(cle: string, valeur: string): void {
    this.valeurs.set(cle, String(valeur));
  }
  removeItem(cle: string): void {
    this.valeurs.delete(cle);
  }
}

/** Full storage: reads work, every write throws as a quota error does. */
export class StockagePlein extends StockageMemoire {
  override setItem(): void {
    throw new Error('QuotaExceededError');
  }
}

export interface RequeteRecue {
  methode: string;
  chemin: string;
  entetes: Record<string, string>;
  corps: Record<string, unknown> | null;
  /** Came through the sealed channel (chemin and corps are then the opened route and body). */
  scellee?: boolean;
  /** The session token of a sealed request. */
  jeton?: string;
  /** A sign-in's sealed part, opened. */
  interieur?: Record<string, unknown>;
}

// ---- The sealed channel, as the server speaks it ---------------------------------------------

const te = new TextEncoder();
const clesDeSession = new Map<string, { telephone: Uint8Array; hote: Uint8Array }>();

/** A stored session handle whose keys this test server knows (`motif`: two hex digits). */
export function jetonDeTest(motif = 'ab'): string {
  const token = motif.repeat(32);
  const cles = { telephone: sha256(te.encode(`${token}|t`)), hote: sha256(te.encode(`${token}|h`)) };
  clesDeSession.set(token, cles);
  return poignee(token, cles.telephone, cles.hote);
}

async function gzip(texte: string): Promise<Uint8Array> {
  const flux = new Blob([texte]).stream().pipeThrough(new CompressionStream('gzip'));
  return new Uint8Array(await new Response(flux).arrayBuffer());
}

/** A JSON answer of a route sealed as the server seals it; any other answer goes as it is. */
async function scellerReponse(reponse: Response, cle: Uint8Array, compteur: number, ad: string): Promise<Response> {
  if (!(reponse.headers.get('Content-Type') ?? '').includes('json') && reponse.status !== 304) return reponse;
  const tete: Record<string, unknown> = { statut: reponse.status };
  const etag = reponse.headers.get('ETag');
  if (etag) tete.etiquette = etag;
  const corps = await gzip(reponse.status === 304 ? '' : await reponse.text());
  const clair = new Uint8Array([...te.encode(JSON.stringify(tete) + '\n'), ...corps]);
  return new Response(sceller(cle, compteur, te.encode(ad), clair) as BodyInit, {
    status: 200,
    headers: { 'Content-Type': 'application/octet-stream' },
  });
}

interface EchangeEnCours {
  sid: Uint8Array;
  Ya: Uint8Array;
  yb: Uint8Array;
  Yb: Uint8Array;
}


/**
 * What a scripted route answers: a response, 'reseau' for a network failure, or 'pendu'
 * for a server that never answers (the request ends only when its signal aborts it).
 */
export type Reponse = Response | 'reseau' | 'pendu';

export function json(statut: number, corps: unknown, entetes: Record<string, string> = {}): Response {
  return new Response(JSON.stringify(corps), { status: statut, headers: { 'Content-Type': 'application/json', ...entetes } });
}

export interface OptionsServeur {
  /**
   * The digests the server holds for an identifier (PIN digest then password digest): with
   * it the stand-in plays the server's half of the sign-in exchange.
   */
  prs?: (identifiant: string) => string;
}

/**
 * A fetch stand-in: `repondre` gets each request and answers it; every request is kept in
 * `requetes`. Requests of the sealed channel (sessions made by `jetonDeTest` or signed in
 * here) reach `repondre` opened, and its JSON answers go back sealed.
 */
export function fetchScripte(repondre: (r: RequeteRecue) => Reponse | Promise<Reponse>, options: OptionsServeur = {}) {
  const requetes: RequeteRecue[] = [];
  const echanges = new Map<string, EchangeEnCours>();
  const f = (async (entree: RequestInfo | URL, init: RequestInit = {}) => {
    const url = new URL(String(entree), 'http://talmeo.lan:47820');
    const entetes: Record<string, string> = {};
    new Headers(init.headers).forEach((v, k) => (entetes[k] = v));
    let corps: Record<string, unknown> | null = null;
    if (typeof init.body === 'string') corps = JSON.parse(init.body) as Record<string, unknown>;
    let r: RequeteRecue = { methode: init.method ?? 'GET', chemin: url.pathname + url.search, entetes, corps };
    let sceau: { cle: Uint8Array; compteur: number; ad: string } | null = null;
    if (r.chemin === '/api/wifi/canal' && init.body instanceof Uint8Array) {
      const octets = init.body;
      const token = bytesToHex(octets.subarray(0, 32));
      let compteur = 0;
      for (let i = 7; i >= 0; i--) compteur = compteur * 256 + octets[32 + i];
      const cles = clesDeSession.get(token);
      const clair = cles ? ouvrir(cles.telephone, compteur, te.encode(token), octets.subarray(40)) : null;
      if (!cles || !clair) return json(401, { ok: false, erreur: 'Session inconnue ou expirée.' });
      const interieur = JSON.parse(new TextDecoder().decode(clair)) as { route: string; corps?: Record<string, unknown>; etiquette?: string };
      const entetesInternes = { ...entetes };
      if (interieur.etiquette) entetesInternes['if-none-match'] = interieur.etiquette;
      r = {
        methode: interieur.route === '/api/wifi/snapshot' ? 'GET' : 'POST',
        chemin: interieur.route,
        entetes: entetesInternes,
        corps: interieur.route === '/api/wifi/snapshot' ? null : (interieur.corps ?? {}),
        scellee: true,
        jeton: token,
      };
      sceau = { cle: cles.hote, compteur, ad: token };
    } else if (options.prs && r.chemin === '/api/wifi/login' && corps && echanges.has(String(corps.defi))) {
      const e = echanges.get(String(corps.defi))!;
      const cles = deriverCles(isk(e.sid, multiplier(e.yb, e.Ya)!, e.Ya, new Uint8Array(0), e.Yb, hexToBytes(String(corps.defi))));
      const clair = ouvrir(cles.telephone, 0, te.encode(String(corps.defi)), hexToBytes(String(corps.scelle ?? '')));
      if (clair) r.interieur = JSON.parse(new TextDecoder().decode(clair)) as Record<string, unknown>;
      sceau = clair ? { cle: cles.hote, compteur: 0, ad: String(corps.defi) } : null;
      if (clair) echanges.set(`cles:${String(corps.defi)}`, { ...e, sid: cles.telephone, Ya: cles.hote });
    }
    requetes.push(r);
    let reponse = await repondre(r);
    if (reponse === 'reseau') throw new TypeError('Failed to fetch');
    if (reponse === 'pendu') {
      const signal = init.signal;
      return new Promise<Response>((_resoudre, rejeter) => {
        if (!signal) return;
        if (signal.aborted) rejeter(signal.reason);
        signal.addEventListener('abort', () => rejeter(signal.reason), { once: true });
      });
    }
    if (options.prs && r.chemin === '/api/wifi/defi' && corps && reponse.status === 200) {
      // The server's share for this device's share, keyed by the digests it holds.
      const identifiant = String(corps.identifiant ?? '');
      const sid = hexToBytes(String(corps.sid));
      const g = generateur(te.encode(options.prs(identifiant)), te.encode(identifiant), sid);
      const yb = scalaire(crypto.getRandomValues(new Uint8Array(64)));
      const Yb = multiplier(yb, g)!;
      const defi = bytesToHex(crypto.getRandomValues(new Uint8Array(40)));
      echanges.set(defi, { sid, Ya: hexToBytes(String(corps.ya)), yb, Yb });
      const recu = (await reponse.json()) as Record<string, unknown>;
      reponse = json(200, { ...recu, defi, yb: bytesToHex(Yb) });
    }
    if (sceau) {
      if (r.chemin === '/api/wifi/login' && reponse.headers.get('Content-Type')?.includes('json')) {
        const recu = (await reponse.clone().json()) as Record<string, unknown>;
        const e = echanges.get(`cles:${String(corps?.defi)}`);
        if (typeof recu.token === 'string' && e) clesDeSession.set(recu.token, { telephone: e.sid, hote: e.Ya });
      }
      return scellerReponse(reponse, sceau.cle, sceau.compteur, sceau.ad);
    }
    return reponse;
  }) as typeof fetch;
  return { fetch: f, requetes };
}
