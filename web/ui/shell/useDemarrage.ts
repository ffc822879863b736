// The start-up sequence, run once per attempt, as a tagged union the page
// root switches on: still loading, failed (with a retry), a collaborator
// device with its session, or the main device with what it read.

import { useEffect, useState } from 'react';
import { detecterCollaborateur, pageCourante, type DetectionCollaborateur } from '../../collaboration/detection';
import { HostBridge } from '../../bridge/hostBridge';
import type { DemarragePrincipal } from './demarragePrincipal';
import type { Incident } from './EcranIncident';
import { decrireIncidentDemarrage } from './incidentDemarrage';
import type { SessionCollaborateur } from './useSessionCollaborateur';

export type { DemarragePrincipal };

export type Demarrage =
  | { etat: 'chargement' }
  | { etat: 'incident'; incident: Incident; reessayer(): void }
  | { etat: 'collaborateur'; detection: DetectionCollaborateur; session: SessionCollaborateur }
  | { etat: 'principal'; principal: DemarragePrincipal };

/** The page's collaborator detection; a failure reads as the main device. */
async function detecter(): Promise<DetectionCollaborateur> {
  try {
    return await detecterCollaborateur(pageCourante(HostBridge.hotePresent()));
  } catch {
    return { estSecondaire: false };
  }
}

export function useDemarrage(): Demarrage {
  const [tentative, setTentative] = useState(0);
  const [demarrage, setDemarrage] = useState<Demarrage>({ etat: 'chargement' });

  useEffect(() => {
    let annule = false;
    const estAnnule = () => annule;
    const reessayer = () => {
      setDemarrage({ etat: 'chargement' });
      setTentative((n) => n + 1);
    };
    (async () => {
      const detection = await detecter();
      if (annule) return;
      if (detection.estSecondaire) {
        // Nothing of the local database is read on a collaborator device.
        // Each kind of device loads only the code of its own start: a phone never loads the engine's.
        const { ouvrirSessionCollaborateur } = await import('./useSessionCollaborateur');
        const session = await ouvrirSessionCollaborateur(detection.reseauIndisponible === true);
        if (!annule) setDemarrage({ etat: 'collaborateur', detection, session });
        return;
      }
      const { demarrerPrincipal } = await import('./demarragePrincipal');
      const principal = await demarrerPrincipal(estAnnule);
      if (principal && !annule) setDemarrage({ etat: 'principal', principal });
    })().catch((e: unknown) => {
      if (!annule) setDemarrage({ etat: 'incident', incident: decrireIncidentDemarrage(e ?? new Error('Erreur inconnue')), reessayer });
    });
    return () => {
      annule = true;
    };
  }, [tentative]);

  return demarrage;
}
