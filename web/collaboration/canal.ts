// The phone's side of the sealed channel with the main device: the key exchange keyed by
// the account's digests, and the sealing of requests and opening of answers. The protocol
// and its test vectors are written once, in host/collaboration/canal_scelle.h (vectors in
// vecteursCanal.json, checked by canal.test.ts and by the host's tests).
// Works on a plain-HTTP page: no WebCrypto, only @noble and getRandomValues.

import { chacha20poly1305 } from '@noble/ciphers/chacha.js';
import { ristretto255, ristretto255_hasher } from '@noble/curves/ed25519.js';
import { hkdf } from '@noble/hashes/hkdf.js';
import { sha256, sha512 } from '@noble/hashes/sha2.js';
import { bytesToHex, concatBytes, hexToBytes } from '@noble/hashes/utils.js';

const DSI = new TextEncoder().encode('CPaceRistretto255');
const DSI_ISK = new TextEncoder().encode('CPaceRistretto255_ISK');
const Point = ristretto255.Point;
const ORDRE = Point.Fn.ORDER;

function leb128(n: number): Uint8Array {
  const octets: number[] = [];
  do {
    let o = n & 0x7f;
    n = Math.floor(n / 128);
    if (n !== 0) o |= 0x80;
    octets.push(o);
  } while (n !== 0);
  return Uint8Array.from(octets);
}

function prependLen(d: Uint8Array): Uint8Array {
  return concatBytes(leb128(d.length), d);
}

function lvCat(...parties: Uint8Array[]): Uint8Array {
  return concatBytes(...parties.map(prependLen));
}

/** The generator for a password-related string, a channel identifier and a session id. */
export function generateur(prs: Uint8Array, ci: Uint8Array, sid: Uint8Array): Uint8Array {
  const occupe = prependLen(prs).length + prependLen(DSI).length;
  const zpad = new Uint8Array(Math.max(0, 128 - 1 - occupe));
  return ristretto255_hasher.deriveToCurve!(sha512(lvCat(DSI, prs, zpad, ci, sid))).toBytes();
}

/** A scalar from 64 uniform bytes, reduced modulo the group order (32 bytes, little-endian). */
export function scalaire(uniforme64: Uint8Array): Uint8Array {
  let n = 0n;
  for (let i = uniforme64.length - 1; i >= 0; i--) n = (n << 8n) | BigInt(uniforme64[i]);
  n %= ORDRE;
  const s = new Uint8Array(32);
  for (let i = 0; i < 32; i++) {
    s[i] = Number(n & 0xffn);
    n >>= 8n;
  }
  return s;
}

function nombre(s: Uint8Array): bigint {
  let n = 0n;
  for (let i = s.length - 1; i >= 0; i--) n = (n << 8n) | BigInt(s[i]);
  return n;
}

/** scalar * point; null when the point is not valid or the result is the identity. */
export function multiplier(s: Uint8Array, point: Uint8Array): Uint8Array | null {
  try {
    const n = nombre(s);
    if (n === 0n || n >= ORDRE) return null;
    const q = Point.fromBytes(point).multiply(n);
    return q.is0() ? null : q.toBytes();
  } catch {
    return null;
  }
}

export function isk(sid: Uint8Array, k: Uint8Array, ya: Uint8Array, ada: Uint8Array, yb: Uint8Array, adb: Uint8Array): Uint8Array {
  return sha512(lvCat(DSI_ISK, sid, k, ya, ada, yb, adb));
}

export interface Cles {
  telephone: Uint8Array;
  hote: Uint8Array;
}

export function deriverCles(cleIsk: Uint8Array): Cles {
  const sel = new TextEncoder().encode('talmeo-canal-v1');
  return {
    telephone: hkdf(sha256, cleIsk, sel, new TextEncoder().encode('telephone'), 32),
    hote: hkdf(sha256, cleIsk, sel, new TextEncoder().encode('hote'), 32),
  };
}

function nonce(compteur: number): Uint8Array {
  const n = new Uint8Array(12);
  let c = BigInt(compteur);
  for (let i = 0; i < 8; i++) {
    n[4 + i] = Number(c & 0xffn);
    c >>= 8n;
  }
  return n;
}

export function sceller(cle: Uint8Array, compteur: number, ad: Uint8Array, clair: Uint8Array): Uint8Array {
  return chacha20poly1305(cle, nonce(compteur), ad).encrypt(clair);
}

/** The plain bytes, or null when the tag does not match. */
export function ouvrir(cle: Uint8Array, compteur: number, ad: Uint8Array, scelle: Uint8Array): Uint8Array | null {
  try {
    return chacha20poly1305(cle, nonce(compteur), ad).decrypt(scelle);
  } catch {
    return null;
  }
}

export function aleatoire(n: number): Uint8Array {
  return crypto.getRandomValues(new Uint8Array(n));
}

export { bytesToHex, hexToBytes };

/** The phone's half of a sign-in: its secret scalar and public share, for these digests. */
export interface Initiative {
  sid: Uint8Array;
  ya: Uint8Array;
  Ya: Uint8Array;
}

export function prs(pinHashHex: string, motDePasseHashHex: string): Uint8Array {
  return new TextEncoder().encode(pinHashHex + motDePasseHashHex);
}

/** Draws the session id and the secret scalar, and computes the share to send. */
export function initier(prsOctets: Uint8Array, identifiant: string, alea = aleatoire): Initiative {
  const sid = alea(16);
  const g = generateur(prsOctets, new TextEncoder().encode(identifiant), sid);
  for (;;) {
    const ya = scalaire(alea(64));
    const Ya = multiplier(ya, g);
    if (Ya) return { sid, ya, Ya };
  }
}

/** The channel's keys once the server's share and challenge are known; null for an invalid share. */
export function conclure(init: Initiative, ybHex: string, defiHex: string): Cles | null {
  const Yb = hexToBytes(ybHex);
  const k = multiplier(init.ya, Yb);
  if (!k) return null;
  return deriverCles(isk(init.sid, k, init.Ya, new Uint8Array(0), Yb, hexToBytes(defiHex)));
}
