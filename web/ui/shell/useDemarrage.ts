// The start-up sequence, run once per attempt, as a tagged union the page
// root switches on: still loading, failed (with a retry), a collaborator
// device with its session, or the main device with what it read.

import { useEffect, useState } from 'react';
import { etatAcces, lireComptes, lireSessionUid, lireStructure, type Compte, type Structure } from '../../access';
import { ControleurCollaboration, detecterCollaborateur, MESSAGE_RESEAU_INDISPONIBLE, pageCourante, type DetectionCollaborateur } from '../../collaboration';
import { HostBridge } from '../../bridge/hostBridge';
import { ouvrirRecordStore, type RecordStore } from '../../engine';
import { identiteCollaboration } from '../commun/useCycleCollaboration';
import { compterModules } from './compteurs';
import type { Incident } from './EcranIncident';
import { decrireIncidentDemarrage, etapeDemarrage } from './incidentDemarrage';
import { ouvrirSessionCollaborateur, type SessionCollaborateur } from './useSessionCollaborateur';

/** What the main device read at start-up. */
export interface DemarragePrincipal {
  store: RecordStore;
  comptes: Compte[];
  /** The account shown first (none: the first-run assistant). */
  compte: Compte | null;
  verrouille: boolean;
  raison: string;
  structure: Structure;
  collaboration: ControleurCollaboration;
  compteurs: Record<string, number>;
}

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

async function demarrerPrincipal(estAnnule: () => boolean): Promise<DemarragePrincipal | null> {
  const store = await etapeDemarrage('ouverture', () => ouvrirRecordStore());
  if (estAnnule()) {
    store.fermer();
    return null;
  }
  const comptes = await etapeDemarrage('comptes', () => lireComptes(store));
  const acces = etatAcces(comptes, lireSessionUid());
  const structure = await lireStructure(store);
  const collaboration = new ControleurCollaboration({ store, identite: identiteCollaboration() });
  collaboration.adopterInvitations(await store.lireMeta('invitations_equipe').catch(() => undefined));
  await collaboration.lireEtatServeur();
  const compteurs = await compterModules(store);
  return {
    store,
    comptes,
    compte: acces.etat === 'assistant' ? null : acces.compte,
    verrouille: acces.etat === 'verrouille',
    raison: acces.etat === 'verrouille' ? acces.raison : '',
    structure,
    collaboration,
    compteurs,
  };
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
        const session = await ouvrirSessionCollaborateur();
        // Served by the sharing server but unable to read it: the join screen says why.
        if (detection.reseauIndisponible && !session.client.etat.jeton) session.client.signaler(MESSAGE_RESEAU_INDISPONIBLE);
        if (!annule) setDemarrage({ etat: 'collaborateur', detection, session });
        return;
      }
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
