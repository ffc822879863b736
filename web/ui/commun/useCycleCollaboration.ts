// Keeps the main device's collaboration controller in step with the shell:
// the signed-in account and profile it needs, the reports it sends back, and
// the 2-second cycle while the Wi-Fi server runs and a host is present.

import { useEffect, useRef, useSyncExternalStore } from 'react';
import type { Compte, Structure } from '../../access/index';
import { etatCollaborationInitial, type ControleurCollaboration, type EtatCollaboration, type IdentiteApplication } from '../../collaboration/index';
import { IDENTITE_APPLICATION } from '../../identite';

export const PERIODE_CYCLE_MS = 2000;
/** Between two cycles, how often the host is asked whether a phone's change waits. */
export const PERIODE_VEILLE_MS = 250;

export function identiteCollaboration(): IdentiteApplication {
  return {
    nom: IDENTITE_APPLICATION.nom,
    version: IDENTITE_APPLICATION.version,
    identifiantPaquet: IDENTITE_APPLICATION.identifiantPaquet,
  };
}

const ETAT_VIDE: EtatCollaboration = etatCollaborationInitial();
const sansAbonnement = () => () => undefined;

/** The controller's state, redrawn on every change (the idle state without controller). */
export function useEtatCollaboration(c: ControleurCollaboration | null): EtatCollaboration {
  return useSyncExternalStore(c ? c.abonner : sansAbonnement, c ? c.lireEtat : () => ETAT_VIDE);
}

interface Liens {
  utilisateur: Compte | null;
  structure: Structure;
  comptesModifies(): void;
  donneesAppliquees(): void;
}

export function useCycleCollaboration(c: ControleurCollaboration | null, liens: Liens): void {
  const dernier = useRef(liens);
  dernier.current = liens;
  const etat = useEtatCollaboration(c);

  useEffect(() => {
    if (!c) return;
    c.structure = () => dernier.current.structure;
    c.abonnes = {
      comptesModifies: () => dernier.current.comptesModifies(),
      donneesAppliquees: () => dernier.current.donneesAppliquees(),
    };
  }, [c]);
  useEffect(() => {
    if (c) c.utilisateur = liens.utilisateur;
  }, [c, liens.utilisateur]);

  const actif = Boolean(c) && etat.partage.actif;
  useEffect(() => {
    if (!c || !actif) return;
    const minuteur = window.setInterval(() => {
      if (c.partageActif()) void c.cycleCollaboration();
    }, PERIODE_CYCLE_MS);
    const veille = window.setInterval(() => void c.verifierEnAttente(), PERIODE_VEILLE_MS);
    return () => {
      window.clearInterval(minuteur);
      window.clearInterval(veille);
    };
  }, [c, actif]);
}
