// Whether this page runs as a collaborator device (a browser of the local
// network served by the main device's collaboration server): the real
// detection by default; tests may install another one.

import { HostBridge } from '../../bridge/hostBridge';
import { detecterCollaborateur as detecterDepuisPage, pageCourante, type DetectionCollaborateur } from '../../collaboration';

export type { DetectionCollaborateur };

export type Detecteur = () => Promise<DetectionCollaborateur>;

let detecteur: Detecteur = () => detecterDepuisPage(pageCourante(HostBridge.hotePresent()));

/** Installs the collaborator detection used at start-up. */
export function definirDetecteurCollaborateur(nouveau: Detecteur): void {
  detecteur = nouveau;
}

export async function detecterCollaborateur(): Promise<DetectionCollaborateur> {
  try {
    return await detecteur();
  } catch {
    return { estSecondaire: false };
  }
}
