// Verification of the whole journal off the page's thread and on two cores:
// two journal Workers each read and check half of the key ranges on their
// own connections; the second hands its entries to the first, which checks
// every link and answers with the result alone (see journal.worker.ts). The
// page only waits. Without Workers, or when one fails, the page does it all.

import type { Base } from './base';
import { PLAGES_LECTURE, verifierJournalDans } from './journal';
import type { ResultatVerification } from './types';

export interface DemandeMaillons {
  id: number;
  /** "verifier": checks the links of both halves and answers; "envoyer": hands its half over `port`. */
  role: 'verifier' | 'envoyer';
  premiere: number;
  derniere: number;
  port: MessagePort;
}

export type ReponseVerification = { id: number; ok: true; resultat: ResultatVerification } | { id: number; ok: false };

let travailleurs: [Worker, Worker] | null | undefined;
let prochainId = 1;
const enAttente = new Map<number, (r: ResultatVerification | null) => void>();

function abandonner(): void {
  travailleurs = null;
  const restantes = [...enAttente.values()];
  enAttente.clear();
  for (const rendre of restantes) rendre(null);
}

function creer(nom: string): Worker {
  const w = new Worker(new URL('./journal.worker.ts', import.meta.url), { type: 'module', name: nom });
  w.onmessage = (e: MessageEvent<ReponseVerification>) => {
    const rendre = enAttente.get(e.data.id);
    enAttente.delete(e.data.id);
    rendre?.(e.data.ok ? e.data.resultat : null);
  };
  w.onerror = abandonner;
  return w;
}

function obtenirTravailleurs(): [Worker, Worker] | null {
  if (travailleurs !== undefined) return travailleurs;
  travailleurs = null;
  if (typeof Worker === 'undefined' || typeof MessageChannel === 'undefined') return null;
  try {
    travailleurs = [creer('talmeo-journal-1'), creer('talmeo-journal-2')];
  } catch {
    travailleurs = null;
  }
  return travailleurs;
}

/** Checks every digest and every link of the journal of the browser's database `db`. */
export async function verifierJournalEnParallele(db: Base): Promise<ResultatVerification> {
  const paire = obtenirTravailleurs();
  if (!paire) return verifierJournalDans(db);
  const id = prochainId++;
  const canal = new MessageChannel();
  const moitie = PLAGES_LECTURE / 2;
  const resultat = new Promise<ResultatVerification | null>((rendre) => enAttente.set(id, rendre));
  paire[0].postMessage({ id, role: 'verifier', premiere: 0, derniere: moitie, port: canal.port1 } satisfies DemandeMaillons, [canal.port1]);
  paire[1].postMessage({ id, role: 'envoyer', premiere: moitie, derniere: PLAGES_LECTURE, port: canal.port2 } satisfies DemandeMaillons, [canal.port2]);
  return (await resultat) ?? verifierJournalDans(db);
}
