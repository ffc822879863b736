/**
 * Deadlines of the end-to-end waits, sized for a slow, busy two-core machine.
 * A wait that ends early costs nothing; a deadline too short fails a sound run.
 */

/** A screen drawn after a click, a key or a load of a few records. */
export const DELAI_ECRAN = 30_000;

/**
 * Real work: a PDF rendered (the first one starts a worker and loads pdfmake
 * and its fonts), a PIN hashed with PBKDF2 (600 000 iterations, in a worker
 * without WebCrypto), IndexedDB with thousands of rows, a journal hashed.
 */
export const DELAI_TRAVAIL = 60_000;

/** Options of a Playwright wait or an `expect.poll` on real work. */
export const TRAVAIL = { timeout: DELAI_TRAVAIL } as const;
