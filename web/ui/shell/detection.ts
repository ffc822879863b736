// Whether this page runs as a collaborator device (a browser of the local
// network served by the main device's collaboration server).

import { HostBridge } from '../../bridge/hostBridge';
import { detecterCollaborateur as detecterDepuisPage, pageCourante, type DetectionCollaborateur } from '../../collaboration';

export type { DetectionCollaborateur };

/** The detection of the page; a failure reads as the main device. */
export async function detecterCollaborateur(): Promise<DetectionCollaborateur> {
  try {
    return await detecterDepuisPage(pageCourante(HostBridge.hotePresent()));
  } catch {
    return { estSecondaire: false };
  }
}
