// The collaborator session as the shell sees it: the client and its
// deferred conflicts created at start-up, their states followed by React,
// and the 4-second refresh while someone is signed in.

import { useCallback, useEffect, useSyncExternalStore } from 'react';
import {
  ClientCollaborateur,
  depotConflitsLocal,
  ListeConflits,
  MESSAGE_RESEAU_INDISPONIBLE,
  type ConflitSynchronisation,
  type EtatClient,
} from '../../collaboration';
import { INTERVALLE_COLLABORATEUR_MS } from './collaborateurShell';

export interface SessionCollaborateur {
  client: ClientCollaborateur;
  conflits: ListeConflits;
}

/**
 * Start-up of a collaborator device: the conflicts kept from before, then
 * the stored token tried against the main device (refused: erased, and the
 * refusal becomes the join screen's message).
 */
export async function ouvrirSessionCollaborateur(reseauIndisponible = false): Promise<SessionCollaborateur> {
  const conflits = new ListeConflits(depotConflitsLocal());
  await conflits.charger().catch(() => undefined);
  const client = new ClientCollaborateur({ conflits });
  await client.reprendreSession();
  // Served by the sharing server but unable to read it: the join screen says why.
  if (reseauIndisponible && !client.etat.jeton) client.signaler(MESSAGE_RESEAU_INDISPONIBLE);
  return { client, conflits };
}

export function useEtatClient(client: ClientCollaborateur | null): EtatClient | null {
  const abonner = useCallback((f: () => void) => (client ? client.abonner(f) : () => undefined), [client]);
  return useSyncExternalStore(abonner, () => (client ? client.etat : null));
}

const aucunConflit: readonly ConflitSynchronisation[] = [];

export function useListeConflits(liste: ListeConflits | null): readonly ConflitSynchronisation[] {
  const abonner = useCallback((f: () => void) => (liste ? liste.abonner(f) : () => undefined), [liste]);
  return useSyncExternalStore(abonner, () => (liste ? liste.liste : aucunConflit));
}

/** Every 4 s while signed in: the queue is sent when it holds changes, else the copy is read again. */
export function useRafraichissementCollaborateur(client: ClientCollaborateur | null, actif: boolean): void {
  useEffect(() => {
    if (!client || !actif) return undefined;
    const minuterie = window.setInterval(() => void client.tic(), INTERVALLE_COLLABORATEUR_MS);
    return () => window.clearInterval(minuterie);
  }, [client, actif]);
}
