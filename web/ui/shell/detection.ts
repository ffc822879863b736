// Whether this page runs as a collaborator device (a browser of the local
// network served by the main device's collaboration server). The
// collaborator client replaces `detecterCollaborateur` with the real
// detection; until then every page is the main device.

export interface DetectionCollaborateur {
  estSecondaire: boolean;
  app_nom?: string;
  app_version?: string;
  structure_nom?: string;
  revision?: number;
  inviteParam?: string;
}

export type Detecteur = () => Promise<DetectionCollaborateur>;

let detecteur: Detecteur = async () => ({ estSecondaire: false });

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
