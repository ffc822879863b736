// PBKDF2-HMAC-SHA-256 in plain script, for pages without WebCrypto (a
// collaborator's phone on plain HTTP). Same output as the WebCrypto path.

import { pbkdf2, pbkdf2Async } from '@noble/hashes/pbkdf2.js';
import { sha256 } from '@noble/hashes/sha2.js';
import { bytesToHex, hexToBytes } from '@noble/hashes/utils.js';

/** Length of every digest, in bytes. */
export const LONGUEUR_EMPREINTE = 32;

export function pbkdf2Hex(secret: string, selHex: string, iterations: number): string {
  const cle = pbkdf2(sha256, new TextEncoder().encode(secret), hexToBytes(selHex), {
    c: iterations,
    dkLen: LONGUEUR_EMPREINTE,
  });
  return bytesToHex(cle);
}

/** The same computation, yielding to the event loop now and then. */
export async function pbkdf2HexAsync(secret: string, selHex: string, iterations: number): Promise<string> {
  const cle = await pbkdf2Async(sha256, new TextEncoder().encode(secret), hexToBytes(selHex), {
    c: iterations,
    dkLen: LONGUEUR_EMPREINTE,
  });
  return bytesToHex(cle);
}
