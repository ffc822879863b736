// Verification of the whole journal on two threads: the journal Worker reads
// and checks the digests of half of the key ranges on its own connection
// while the page does the other half; the page then checks every link in
// chain order. Reading and hashing 100 000 entries is split over two cores,
// and the page keeps half the work. Without Workers (or when the Worker
// fails), the page does it all.

import type { Base } from './base';
import { lireMaillonsDans, PLAGES_LECTURE, verifierJournalDans, verifierMaillons, type Maillon } from './journal';
import type { ResultatVerification } from './types';

export interface DemandeMaillons {
  id: number;
  premiere: number;
  derniere: number;
}

export type ReponseMaillons = { id: number; ok: true; maillons: Maillon[] } | { id: number; ok: false };

let travailleur: Worker | null | undefined;
let prochainId = 1;
const enAttente = new Map<number, (maillons: Maillon[] | null) => void>();

function obtenirTravailleur(): Worker | null {
  if (travailleur !== undefined) return travailleur;
  travailleur = null;
  if (typeof Worker === 'undefined') return null;
  try {
    const w = new Worker(new URL('./journal.worker.ts', import.meta.url), { type: 'module', name: 'talmeo-journal' });
    w.onmessage = (e: MessageEvent<ReponseMaillons>) => {
      const rendre = enAttente.get(e.data.id);
      enAttente.delete(e.data.id);
      rendre?.(e.data.ok ? e.data.maillons : null);
    };
    w.onerror = () => {
      travailleur = null;
      const restantes = [...enAttente.values()];
      enAttente.clear();
      for (const rendre of restantes) rendre(null);
    };
    travailleur = w;
  } catch {
    travailleur = null;
  }
  return travailleur;
}

function demander(w: Worker, premiere: number, derniere: number): Promise<Maillon[] | null> {
  const id = prochainId++;
  return new Promise((rendre) => {
    enAttente.set(id, rendre);
    w.postMessage({ id, premiere, derniere } satisfies DemandeMaillons);
  });
}

/** Checks every digest and every link of the journal of the browser's database `db`. */
export async function verifierJournalEnParallele(db: Base): Promise<ResultatVerification> {
  const w = obtenirTravailleur();
  if (!w) return verifierJournalDans(db);
  const moitie = PLAGES_LECTURE / 2;
  const [siens, notres] = await Promise.all([demander(w, 0, moitie), lireMaillonsDans(db, moitie)]);
  if (!siens) return verifierJournalDans(db);
  for (const m of notres) siens.push(m);
  return verifierMaillons(siens);
}
