// The page's side of backup work: sends it to the backup Worker, or runs it
// on the page with the given store when Workers are unavailable. The
// passphrase travels only inside the one request that needs it.

import { inspecterSauvegarde, preparerSauvegarde, restaurerSauvegarde, type ApercuSauvegarde } from './operationsSauvegarde';
import type { RecordStore, ResultatRestauration } from './recordStore';
import { base64Octets } from './encodage';
import type { CleDerivee } from './sauvegarde';
import { preparerSauvegardeAvecCle } from './sauvegardeAutomatique';

export type DemandeSauvegarde =
  | { id: number; type: 'exporter'; structure: unknown; phrase: string; maintenantMs: number }
  /** An automatic backup, with the key the host keeps (no passphrase). */
  | { id: number; type: 'exporterAvecCle'; derivee: CleDerivee; maintenantMs: number }
  /** `jeton`: the inspection of this very file with this passphrase, whose document the Worker kept. */
  | { id: number; type: 'restaurer'; fichier: Blob | string; phrase: string; utilisateur: string; jeton?: number }
  | { id: number; type: 'inspecter'; fichier: Blob | string; phrase: string }
  | { id: number; type: 'oublier' };

export type ReponseSauvegarde =
  | { id: number; ok: true; nomFichier: string; base64: string }
  | { id: number; ok: true; resultat: ResultatRestauration }
  | { id: number; ok: true; apercu: ApercuSauvegarde; jeton: number }
  | { id: number; ok: true; oubliee: true }
  | { id: number; ok: false; erreur: string };

/** The file last inspected in the Worker, with the passphrase that decrypted it. */
let inspection: { fichier: Blob | string; phrase: string; jeton: number } | null = null;

export interface SauvegardeEncodee {
  nomFichier: string;
  base64: string;
}

let travailleur: Worker | null | undefined;
let prochainId = 1;
const enAttente = new Map<number, (r: ReponseSauvegarde) => void>();

function obtenirTravailleur(): Worker | null {
  if (travailleur !== undefined) return travailleur;
  travailleur = null;
  if (typeof Worker === 'undefined') return null;
  try {
    const w = new Worker(new URL('./sauvegarde.worker.ts', import.meta.url), { type: 'module', name: 'talmeo-sauvegarde' });
    w.onmessage = (e: MessageEvent<ReponseSauvegarde>) => {
      const rendre = enAttente.get(e.data.id);
      enAttente.delete(e.data.id);
      rendre?.(e.data);
    };
    w.onerror = () => {
      travailleur = null;
      const restantes = [...enAttente.entries()];
      enAttente.clear();
      for (const [id, rendre] of restantes) rendre({ id, ok: false, erreur: 'Traitement de la sauvegarde interrompu.' });
    };
    travailleur = w;
  } catch {
    travailleur = null;
  }
  return travailleur;
}

type SansId<T> = T extends unknown ? Omit<T, 'id'> : never;

function demander(w: Worker, demande: SansId<DemandeSauvegarde>): Promise<ReponseSauvegarde> {
  const id = prochainId++;
  return new Promise((rendre) => {
    enAttente.set(id, rendre);
    w.postMessage({ ...demande, id });
  });
}

/** Builds and encrypts the backup file; rejects with the failure's text. */
export async function exporterSauvegardeArrierePlan(store: RecordStore, structure: unknown, phrase: string): Promise<SauvegardeEncodee> {
  const maintenantMs = Date.now();
  const w = obtenirTravailleur();
  if (!w) {
    const f = await preparerSauvegarde(store, structure, phrase, new Date(maintenantMs));
    return { nomFichier: f.nomFichier, base64: base64Octets(f.octets) };
  }
  const r = await demander(w, { type: 'exporter', structure, phrase, maintenantMs });
  if (!r.ok) throw new Error(r.erreur);
  if (!('base64' in r)) throw new Error('Réponse de sauvegarde inattendue.');
  return { nomFichier: r.nomFichier, base64: r.base64 };
}

/** The base64 of an automatic backup file made with a derived key; rejects with the failure's text. */
export async function preparerSauvegardeAvecCleArrierePlan(store: RecordStore, derivee: CleDerivee): Promise<string> {
  const maintenantMs = Date.now();
  const w = obtenirTravailleur();
  if (!w) return base64Octets(await preparerSauvegardeAvecCle(store, derivee, new Date(maintenantMs)));
  const r = await demander(w, { type: 'exporterAvecCle', derivee, maintenantMs });
  if (!r.ok) throw new Error(r.erreur);
  if (!('base64' in r)) throw new Error('Réponse de sauvegarde inattendue.');
  return r.base64;
}

/** Decrypts a backup file and says what it holds, writing nothing; rejects on any failure. */
export async function inspecterSauvegardeArrierePlan(fichier: Blob | string, phrase: string): Promise<ApercuSauvegarde> {
  const w = obtenirTravailleur();
  if (!w) return inspecterSauvegarde(typeof fichier === 'string' ? fichier : new Uint8Array(await fichier.arrayBuffer()), phrase);
  inspection = null;
  const r = await demander(w, { type: 'inspecter', fichier, phrase });
  if (!r.ok) throw new Error(r.erreur);
  if (!('apercu' in r)) throw new Error('Réponse de sauvegarde inattendue.');
  inspection = { fichier, phrase, jeton: r.jeton };
  return r.apercu;
}

/** Lets the Worker drop the document of the file last inspected (the dialog closed without restoring). */
export function oublierSauvegardeInspectee(): void {
  if (!inspection) return;
  inspection = null;
  const w = obtenirTravailleur();
  if (w) void demander(w, { type: 'oublier' });
}

/**
 * Decrypts and restores a backup file (a picked file or its text); rejects
 * on any failure. When it is the file just inspected with the same
 * passphrase, the Worker restores the document it kept from that inspection. The page's record caches are told afterwards: the Worker
 * wrote through its own connection.
 */
export async function restaurerSauvegardeArrierePlan(
  store: RecordStore,
  fichier: Blob | string,
  phrase: string,
  utilisateur: string,
): Promise<ResultatRestauration> {
  const w = obtenirTravailleur();
  if (!w) {
    return restaurerSauvegarde(store, typeof fichier === 'string' ? fichier : new Uint8Array(await fichier.arrayBuffer()), phrase, utilisateur);
  }
  // The file inspected just before with the same passphrase is not decrypted twice.
  const jeton = inspection && inspection.fichier === fichier && inspection.phrase === phrase ? inspection.jeton : undefined;
  inspection = null;
  const r = await demander(w, { type: 'restaurer', fichier, phrase, utilisateur, jeton });
  store.annoncerChangements();
  if (!r.ok) throw new Error(r.erreur);
  if (!('resultat' in r)) throw new Error('Réponse de restauration inattendue.');
  return r.resultat;
}
