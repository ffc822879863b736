// Salts and secret digests (PINs and passwords): PBKDF2-HMAC-SHA-256, 600 000
// iterations, 32 bytes, lower-case hexadecimal. WebCrypto when the page has
// it; otherwise the script implementation in a Worker (or, where Workers are
// missing too, on the page itself), with the very same result.

import { bytesToHex, hexToBytes } from '@noble/hashes/utils.js';
import { LONGUEUR_EMPREINTE, pbkdf2HexAsync } from './pbkdf2Logiciel';

export const ITERATIONS_PAR_DEFAUT = 600_000;

/** A new salt: 16 random bytes as 32 lower-case hexadecimal digits. */
export function genererSel(): string {
  const octets = new Uint8Array(16);
  globalThis.crypto.getRandomValues(octets);
  return bytesToHex(octets);
}

async function pbkdf2WebCrypto(subtle: SubtleCrypto, secret: string, selHex: string, iterations: number) {
  const cle = await subtle.importKey('raw', new TextEncoder().encode(secret), 'PBKDF2', false, ['deriveBits']);
  const bits = await subtle.deriveBits(
    { name: 'PBKDF2', hash: 'SHA-256', salt: hexToBytes(selHex), iterations },
    cle,
    LONGUEUR_EMPREINTE * 8,
  );
  return bytesToHex(new Uint8Array(bits));
}

// ---- Worker of the script path ---------------------------------------------------

interface Attente {
  ok(empreinte: string): void;
  ko(erreur: Error): void;
}

let travailleur: Worker | null | undefined;
let prochainId = 1;
const enAttente = new Map<number, Attente>();

function obtenirTravailleur(): Worker | null {
  if (travailleur !== undefined) return travailleur;
  travailleur = null;
  if (typeof Worker === 'undefined') return null;
  try {
    const w = new Worker(new URL('./hachage.worker.ts', import.meta.url), { type: 'module' });
    w.onmessage = (e: MessageEvent<{ id: number; empreinte?: string; erreur?: string }>) => {
      const attente = enAttente.get(e.data.id);
      if (!attente) return;
      enAttente.delete(e.data.id);
      if (e.data.empreinte !== undefined) attente.ok(e.data.empreinte);
      else attente.ko(new Error(e.data.erreur ?? 'Calcul de l’empreinte impossible.'));
    };
    w.onerror = () => {
      // A Worker that cannot start: fall back to the page for this and later requests.
      travailleur = null;
      const restantes = [...enAttente.values()];
      enAttente.clear();
      for (const a of restantes) a.ko(new Error('travailleur indisponible'));
    };
    travailleur = w;
  } catch {
    travailleur = null;
  }
  return travailleur;
}

function pbkdf2DansTravailleur(
  w: Worker,
  secret: string,
  selHex: string,
  iterations: number,
): Promise<string> {
  const id = prochainId++;
  return new Promise<string>((ok, ko) => {
    enAttente.set(id, { ok, ko });
    w.postMessage({ id, secret, selHex, iterations });
  });
}

/** The script path (Worker first, then the page itself); exported for tests. */
export async function hacherSecretLogiciel(secret: string, selHex: string, iterations: number): Promise<string> {
  hexToBytes(selHex); // refuses a malformed salt before any work
  const w = obtenirTravailleur();
  if (w) {
    try {
      return await pbkdf2DansTravailleur(w, secret, selHex, iterations);
    } catch (erreur) {
      if (!(erreur instanceof Error) || erreur.message !== 'travailleur indisponible') throw erreur;
    }
  }
  return pbkdf2HexAsync(secret, selHex, iterations);
}

/**
 * Digest of a secret exactly as typed (UTF-8, no trimming) with the salt read
 * from hexadecimal: 64 lower-case hexadecimal digits.
 */
export async function hacherSecret(
  secret: string,
  selHex: string,
  iterations: number = ITERATIONS_PAR_DEFAUT,
): Promise<string> {
  const subtle = globalThis.crypto?.subtle;
  if (subtle) return pbkdf2WebCrypto(subtle, secret, selHex, iterations);
  return hacherSecretLogiciel(secret, selHex, iterations);
}

/** Compares two hexadecimal digests without stopping at the first difference. */
export function empreintesEgales(a: string, b: string): boolean {
  if (a.length !== b.length) return false;
  let difference = 0;
  for (let i = 0; i < a.length; i++) difference |= a.charCodeAt(i) ^ b.charCodeAt(i);
  return difference === 0;
}
