// Background rendering of document descriptions: composes and renders the PDF
// away from the page's script thread. The worker is itself loaded on first
// use, so it carries the generator and its fonts in its own file.

import * as modulePdf from 'pdfmake/build/pdfmake';
import * as modulePolices from 'pdfmake/build/vfs_fonts';
import { composerPdf } from './composerPdf';
import { definirGenerateurPdf, installerGenerateur, rendreDefinition } from './moteurPdf';
import { texteErreur } from '../engine/erreurs';
import type { DocumentDescription } from './types';

interface Demande {
  id: number;
  /** Absent: only get ready, so that the first document starts sooner. */
  description?: DocumentDescription;
}

definirGenerateurPdf(installerGenerateur(modulePdf, modulePolices));

self.onmessage = async (e: MessageEvent<Demande>) => {
  const { id, description } = e.data;
  if (!description) return;
  try {
    const base64 = await rendreDefinition(composerPdf(description));
    self.postMessage({ id, ok: true, base64 });
  } catch (erreur) {
    self.postMessage({ id, ok: false, erreur: texteErreur(erreur) });
  }
};
