// A signed-in phone's sealed channel (host/collaboration/wifi_canal.h): the session handle
// the page keeps, the request envelope and the opening of answers.
//
// The handle the page stores in place of a bare token is "<token>.<phone key>.<server key>"
// (hexadecimal); only the token travels. Each request takes the next counter of the session,
// kept in session storage so that a reload never seals two requests under one counter.

import { stockageNavigateur, type Stockage } from '../preferences/stockageLocal';
import { bytesToHex, hexToBytes, ouvrir, sceller } from './canal';

export const CHEMIN_CANAL = '/api/wifi/canal';
const CLE_COMPTEUR = 'talmeo-wifi-secondary-counter';

export interface SessionCanal {
  token: string;
  cleTelephone: Uint8Array;
  cleHote: Uint8Array;
}

export function poignee(token: string, cleTelephone: Uint8Array, cleHote: Uint8Array): string {
  return `${token}.${bytesToHex(cleTelephone)}.${bytesToHex(cleHote)}`;
}

/** The session of a stored handle; null for anything else (a bare token of an older page). */
export function lirePoignee(jeton: string): SessionCanal | null {
  const parties = String(jeton ?? '').split('.');
  if (parties.length !== 3 || !parties.every((p) => /^[0-9a-f]{64}$/.test(p))) return null;
  return { token: parties[0], cleTelephone: hexToBytes(parties[1]), cleHote: hexToBytes(parties[2]) };
}

const compteurs = new Map<string, number>();

/** The next counter of a session (from 1), noted before the request leaves. */
export function prochainCompteur(token: string, stockage: Stockage | null = stockageNavigateur('sessionStorage')): number {
  let dernier = compteurs.get(token) ?? 0;
  try {
    const stocke = JSON.parse(stockage?.getItem(CLE_COMPTEUR) ?? 'null') as unknown;
    if (stocke && typeof stocke === 'object' && (stocke as { t?: unknown }).t === token) {
      dernier = Math.max(dernier, Number((stocke as { n?: unknown }).n) || 0);
    }
  } catch {
    // Unreadable: the counter in memory serves.
  }
  const n = dernier + 1;
  compteurs.set(token, n);
  try {
    stockage?.setItem(CLE_COMPTEUR, JSON.stringify({ t: token, n }));
  } catch {
    // Full or refused storage: after a reload the server refuses reused counters, and the
    // phone signs in again.
  }
  return n;
}

const te = new TextEncoder();

/** The body of POST "/api/wifi/canal" for one route, and the counter it used. */
export function enveloppe(
  s: SessionCanal,
  route: string,
  corps: unknown,
  etiquette = '',
  stockage?: Stockage | null,
): { octets: Uint8Array; compteur: number } {
  const compteur = prochainCompteur(s.token, stockage);
  const interieur: Record<string, unknown> = { route, corps: corps ?? {} };
  if (etiquette) interieur.etiquette = etiquette;
  const scelle = sceller(s.cleTelephone, compteur, te.encode(s.token), te.encode(JSON.stringify(interieur)));
  const octets = new Uint8Array(32 + 8 + scelle.length);
  octets.set(hexToBytes(s.token), 0);
  let c = BigInt(compteur);
  for (let i = 0; i < 8; i++) {
    octets[32 + i] = Number(c & 0xffn);
    c >>= 8n;
  }
  octets.set(scelle, 40);
  return { octets, compteur };
}

async function gunzip(octets: Uint8Array): Promise<string> {
  const flux = new Blob([octets as BlobPart]).stream().pipeThrough(new DecompressionStream('gzip'));
  return new Response(flux).text();
}

export interface ReponseOuverte {
  statut: number;
  etiquette: string;
  corps: string;
}

/** Opens a sealed answer (head line, then the gzip body); null when it does not open. */
export async function ouvrirReponse(cle: Uint8Array, compteur: number, ad: string, octets: Uint8Array): Promise<ReponseOuverte | null> {
  const clair = ouvrir(cle, compteur, te.encode(ad), octets);
  if (!clair) return null;
  const fin = clair.indexOf(10);
  if (fin < 0) return null;
  try {
    const tete = JSON.parse(new TextDecoder().decode(clair.subarray(0, fin))) as { statut?: unknown; etiquette?: unknown };
    const statut = typeof tete.statut === 'number' ? tete.statut : 0;
    const corps = statut === 304 ? '' : await gunzip(clair.subarray(fin + 1));
    return { statut, etiquette: typeof tete.etiquette === 'string' ? tete.etiquette : '', corps };
  } catch {
    return null;
  }
}

/** An opened answer as a fetch Response, so that callers read status, ETag and body as usual. */
export function commeReponse(o: ReponseOuverte): Response {
  const entetes: Record<string, string> = { 'Content-Type': 'application/json' };
  if (o.etiquette) entetes.ETag = o.etiquette;
  const sansCorps = o.statut === 204 || o.statut === 304;
  return new Response(sansCorps ? null : o.corps, { status: o.statut, headers: entetes });
}
