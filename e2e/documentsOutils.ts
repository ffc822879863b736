// Shared by the documents' end-to-end tests and benchmark: a Vite dev server
// over web/ with the PDF generator pre-bundled (no reload on first use), and
// poppler read-back of the PDFs the page produces.

import { execFileSync } from 'node:child_process';
import { mkdtempSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import type { AddressInfo } from 'node:net';
import { CAPTURES_DEMANDEES, dossierCaptures } from './support/captures';
import { RACINE_PROJET, type Serveur } from './support/serveurs';

export async function demarrerServeurDocuments(): Promise<Serveur> {
  const { createServer } = await import('vite');
  const serveur = await createServer({
    configFile: join(RACINE_PROJET, 'vite.config.ts'),
    logLevel: 'error',
    optimizeDeps: {
      include: ['pdfmake/build/pdfmake', 'pdfmake/build/vfs_fonts', 'react', 'react-dom', 'react-dom/client', 'react/jsx-dev-runtime', 'idb'],
    },
    server: { host: '127.0.0.1', port: 0, strictPort: false, hmr: false },
  });
  await serveur.listen();
  const adresse = serveur.httpServer?.address() as AddressInfo;
  return { url: `http://127.0.0.1:${adresse.port}/`, port: adresse.port, fermer: () => serveur.close() };
}

const dossier = mkdtempSync(join(tmpdir(), 'talmeo-e2e-pdf-'));

export interface PdfRelu {
  chemin: string;
  texte: string;
  pages: string[];
  nombrePages: number;
  taillePage: string;
}

export function relirePdf(octets: Buffer, nom: string): PdfRelu {
  const chemin = join(dossier, `${nom}.pdf`);
  writeFileSync(chemin, octets);
  const texte = execFileSync('pdftotext', ['-layout', chemin, '-'], { encoding: 'utf8', maxBuffer: 256 * 1024 * 1024 });
  const info = execFileSync('pdfinfo', [chemin], { encoding: 'utf8' });
  const nombrePages = Number(/Pages:\s+(\d+)/.exec(info)?.[1] ?? 0);
  return { chemin, texte, pages: texte.split('\f').slice(0, nombrePages), nombrePages, taillePage: /Page size:\s+([\d.]+ x [\d.]+)/.exec(info)?.[1] ?? '' };
}

/** First page of a PDF as a PNG to look at, when screenshots are asked for (TALMEO_CAPTURES). */
export function capturer(chemin: string, nom: string): void {
  if (!CAPTURES_DEMANDEES) return;
  execFileSync('pdftoppm', ['-png', '-r', '50', '-f', '1', '-l', '1', '-singlefile', chemin, join(dossierCaptures('documents'), nom)]);
}
