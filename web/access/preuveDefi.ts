// The proof of a secret for a sign-in challenge, as the collaboration server
// checks it: lower-case hex of HMAC-SHA-256 keyed by the secret's digest (its
// 64 hexadecimal characters, as ASCII) over
// "talmeo-defi-v1|" + challenge + "|" + identifier (trimmed, lower-cased).
// A challenge serves once, so a proof seen on the network is worth nothing.

import { hmac } from '@noble/hashes/hmac.js';
import { sha256 } from '@noble/hashes/sha2.js';
import { bytesToHex, hexToBytes } from '@noble/hashes/utils.js';

/** A challenge given by the server for one identifier. */
export interface Defi {
  defi: string;
  identifiant: string;
}

export function preuveDepuisEmpreinte(empreinteHex: string, { defi, identifiant }: Defi): string {
  const encodeur = new TextEncoder();
  const message = encodeur.encode(`talmeo-defi-v1|${defi}|${identifiant.trim().toLowerCase()}`);
  return bytesToHex(hmac(sha256, encodeur.encode(empreinteHex), message));
}

/**
 * A new digest as a PIN change sends it: XOR-ed with HMAC-SHA-256 keyed by the
 * current digest over "talmeo-masque-v1|" + usage + "|" + challenge + "|" +
 * identifier, so that only the server, which holds the current digest, reads it.
 * `usage` is "pin" (key: current PIN digest) or "mot_de_passe" (key: current
 * password digest, or the PIN digest for an account without one).
 */
export function masquerEmpreinte(nouvelleHex: string, cleHex: string, usage: 'pin' | 'mot_de_passe', { defi, identifiant }: Defi): string {
  const encodeur = new TextEncoder();
  const message = encodeur.encode(`talmeo-masque-v1|${usage}|${defi}|${identifiant.trim().toLowerCase()}`);
  const masque = hmac(sha256, encodeur.encode(cleHex), message);
  const octets = hexToBytes(nouvelleHex);
  return bytesToHex(octets.map((o, i) => o ^ masque[i]));
}
