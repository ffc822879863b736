// Background rendering of document descriptions: composes and renders the PDF
// away from the page's script thread.

import { composerPdf } from './composerPdf';
import { chargerGenerateurPdf, rendreDefinition } from './moteurPdf';
import type { DocumentDescription } from './types';

interface Demande {
  id: number;
  /** Absent: only load the generator, so that the first document starts sooner. */
  description?: DocumentDescription;
}

self.onmessage = async (e: MessageEvent<Demande>) => {
  const { id, description } = e.data;
  if (!description) {
    chargerGenerateurPdf().catch(() => undefined);
    return;
  }
  try {
    const base64 = await rendreDefinition(composerPdf(description));
    self.postMessage({ id, ok: true, base64 });
  } catch (erreur) {
    self.postMessage({ id, ok: false, erreur: erreur instanceof Error ? erreur.message : String(erreur) });
  }
};
