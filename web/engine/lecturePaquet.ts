// Reading a sync package file (tens of megabytes of JSON) off the page's thread: decoding and
// parsing 50 000 records in one go froze the interface for a third of a second. A Worker
// parses the file and hands its tables back in pieces, each short enough to take between two
// frames; without Workers (tests, old browsers) the page parses it itself.

import { estObjet } from './objets';

/** Records per message from the Worker: a piece is taken in a few milliseconds. */
export const FICHES_PAR_MORCEAU = 2000;

export type MessageLecturePaquet =
  | { type: 'invalide' }
  /** The package with its tables left out (`tables` is `{}`), or the whole value when it has none. */
  | { type: 'entete'; valeur: unknown; avecTables: boolean }
  | { type: 'table'; table: string; valeur: unknown }
  | { type: 'morceau'; table: string; fiches: unknown[] }
  | { type: 'fin' };

/** Reads a file as UTF-8 (one leading byte order mark allowed); invalid UTF-8 is an error. */
export async function lireTexteUtf8(fichier: Blob): Promise<string> {
  return new TextDecoder('utf-8', { fatal: true }).decode(await fichier.arrayBuffer());
}

/** The messages that carry a parsed package, in order (used by the Worker). */
export function* decouperPaquet(valeur: unknown): Generator<MessageLecturePaquet> {
  if (!estObjet(valeur) || !estObjet(valeur.tables)) {
    yield { type: 'entete', valeur, avecTables: false };
    yield { type: 'fin' };
    return;
  }
  yield { type: 'entete', valeur: { ...valeur, tables: {} }, avecTables: true };
  for (const [table, contenu] of Object.entries(valeur.tables)) {
    if (!Array.isArray(contenu)) {
      yield { type: 'table', table, valeur: contenu };
      continue;
    }
    if (contenu.length === 0) yield { type: 'morceau', table, fiches: [] };
    for (let i = 0; i < contenu.length; i += FICHES_PAR_MORCEAU) yield { type: 'morceau', table, fiches: contenu.slice(i, i + FICHES_PAR_MORCEAU) };
  }
  yield { type: 'fin' };
}

/** Puts a package back together from its messages; null for a file that is not JSON. */
export class AssemblagePaquet {
  private valeur: unknown = undefined;
  private tables: Record<string, unknown> | null = null;
  invalide = false;

  prendre(m: MessageLecturePaquet): boolean {
    switch (m.type) {
      case 'invalide':
        this.invalide = true;
        return true;
      case 'entete':
        this.valeur = m.valeur;
        if (m.avecTables && estObjet(m.valeur)) this.tables = m.valeur.tables as Record<string, unknown>;
        return false;
      case 'table':
        if (this.tables) this.tables[m.table] = m.valeur;
        return false;
      case 'morceau':
        if (this.tables) {
          const deja = this.tables[m.table];
          if (Array.isArray(deja)) for (const f of m.fiches) deja.push(f);
          else this.tables[m.table] = m.fiches;
        }
        return false;
      case 'fin':
        return true;
    }
  }

  get resultat(): unknown {
    return this.valeur;
  }
}

let travailleur: Worker | null | undefined;

function obtenirTravailleur(): Worker | null {
  if (travailleur !== undefined) return travailleur;
  travailleur = null;
  if (typeof Worker === 'undefined') return null;
  try {
    travailleur = new Worker(new URL('./paquet.worker.ts', import.meta.url), { type: 'module', name: 'talmeo-paquet' });
  } catch {
    travailleur = null;
  }
  return travailleur;
}

type IssueTravailleur = { etat: 'lu'; valeur: unknown } | { etat: 'invalide' } | { etat: 'panne' };

function lireParTravailleur(w: Worker, fichier: Blob): Promise<IssueTravailleur> {
  const assemblage = new AssemblagePaquet();
  return new Promise((rendre) => {
    w.onmessage = (e: MessageEvent<MessageLecturePaquet>) => {
      if (!assemblage.prendre(e.data)) return;
      rendre(assemblage.invalide ? { etat: 'invalide' } : { etat: 'lu', valeur: assemblage.resultat });
    };
    w.onerror = (e) => {
      // A Worker that cannot run (blocked script, crash): the page reads the file itself.
      e.preventDefault();
      travailleur = null;
      rendre({ etat: 'panne' });
    };
    w.postMessage(fichier);
  });
}

/** The read under way: the Worker answers one file at a time, a second read waits for it. */
let enCours: Promise<void> = Promise.resolve();

/** Parses the package file; throws when it is not UTF-8 JSON. */
export function lireFichierPaquet(fichier: Blob): Promise<unknown> {
  const lecture = enCours.then(() => lireUnFichier(fichier));
  // Only the end of the read is kept, not the package it gave.
  enCours = lecture.then(
    () => undefined,
    () => undefined,
  );
  return lecture;
}

async function lireUnFichier(fichier: Blob): Promise<unknown> {
  const w = obtenirTravailleur();
  if (w) {
    const issue = await lireParTravailleur(w, fichier);
    if (issue.etat === 'lu') return issue.valeur;
    if (issue.etat === 'invalide') throw new Error('Fichier de synchronisation illisible.');
  }
  return JSON.parse(await lireTexteUtf8(fichier));
}
