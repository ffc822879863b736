// Test support for the collaborator client: browser storage in memory (and
// one that refuses writes), and a scripted stand-in for fetch that records
// every request. Imported by unit tests only.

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
}

/**
 * What a scripted route answers: a response, 'reseau' for a network failure, or 'pendu'
 * for a server that never answers (the request ends only when its signal aborts it).
 */
export type Reponse = Response | 'reseau' | 'pendu';

export function json(statut: number, corps: unknown, entetes: Record<string, string> = {}): Response {
  return new Response(JSON.stringify(corps), { status: statut, headers: { 'Content-Type': 'application/json', ...entetes } });
}

/** A fetch stand-in: `repondre` gets each request and answers it; every request is kept in `requetes`. */
export function fetchScripte(repondre: (r: RequeteRecue) => Reponse | Promise<Reponse>) {
  const requetes: RequeteRecue[] = [];
  const f = (async (entree: RequestInfo | URL, init: RequestInit = {}) => {
    const url = new URL(String(entree), 'http://talmeo.lan:47820');
    const entetes: Record<string, string> = {};
    new Headers(init.headers).forEach((v, k) => (entetes[k] = v));
    let corps: Record<string, unknown> | null = null;
    if (typeof init.body === 'string') corps = JSON.parse(init.body) as Record<string, unknown>;
    const r: RequeteRecue = { methode: init.method ?? 'GET', chemin: url.pathname + url.search, entetes, corps };
    requetes.push(r);
    const reponse = await repondre(r);
    if (reponse === 'reseau') throw new TypeError('Failed to fetch');
    if (reponse === 'pendu') {
      const signal = init.signal;
      return new Promise<Response>((_resoudre, rejeter) => {
        if (!signal) return;
        if (signal.aborted) rejeter(signal.reason);
        signal.addEventListener('abort', () => rejeter(signal.reason), { once: true });
      });
    }
    return reponse;
  }) as typeof fetch;
  return { fetch: f, requetes };
}
