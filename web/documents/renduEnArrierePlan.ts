// One background worker, started on the first document and kept for the
// page's life, renders descriptions to PDF. When no worker can run (no Worker
// support, a page that refuses it, a failed start), callers render on the page.

import type { DocumentDescription } from './types';

interface Reponse {
  id: number;
  ok: boolean;
  base64?: string;
  erreur?: string;
}

interface EnAttente {
  resoudre(base64: string | null): void;
  rejeter(e: Error): void;
}

let travailleur: Worker | null = null;
let indisponible = false;
let suivant = 1;
const attentes = new Map<number, EnAttente>();

function abandonner(): void {
  indisponible = true;
  travailleur?.terminate();
  travailleur = null;
  // Requests in flight are rendered on the page instead.
  for (const a of attentes.values()) a.resoudre(null);
  attentes.clear();
}

function demarrer(): Worker | null {
  if (travailleur || indisponible) return travailleur;
  if (typeof Worker === 'undefined' || typeof window === 'undefined') {
    indisponible = true;
    return null;
  }
  try {
    travailleur = new Worker(new URL('./rendu.worker.ts', import.meta.url), { type: 'module', name: 'talmeo-rendu-pdf' });
  } catch {
    indisponible = true;
    return null;
  }
  travailleur.onmessage = (e: MessageEvent<Reponse>) => {
    const a = attentes.get(e.data.id);
    if (!a) return;
    attentes.delete(e.data.id);
    if (e.data.ok && typeof e.data.base64 === 'string') a.resoudre(e.data.base64);
    else a.rejeter(new Error(e.data.erreur ?? 'Rendu PDF impossible'));
  };
  travailleur.onerror = (e) => {
    e.preventDefault();
    abandonner();
  };
  travailleur.onmessageerror = () => abandonner();
  return travailleur;
}

/**
 * The description's PDF rendered in the background, as base64; null when no
 * background worker is available. A rendering error rejects.
 */
export function rendreEnArrierePlan(description: DocumentDescription): Promise<string | null> {
  const w = demarrer();
  if (!w) return Promise.resolve(null);
  return new Promise((resoudre, rejeter) => {
    const id = suivant++;
    attentes.set(id, { resoudre, rejeter });
    try {
      w.postMessage({ id, description });
    } catch {
      // A description that cannot be copied to the worker is rendered on the page.
      attentes.delete(id);
      resoudre(null);
    }
  });
}

/** Starts the worker and its generator ahead of a likely first document (a preview just opened). */
export function preparerRenduEnArrierePlan(): void {
  try {
    demarrer()?.postMessage({ id: 0 });
  } catch {
    // the first document will start it
  }
}
