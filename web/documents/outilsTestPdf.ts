// Test helpers: renders real PDFs into a temporary folder and reads them back
// with poppler's pdftotext, pdfinfo and pdftoppm.

import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import type { TDocumentDefinitions } from 'pdfmake/interfaces';
import { rendreDefinition } from './generateurPdf';

const dossier = mkdtempSync(join(tmpdir(), 'talmeo-pdf-'));

export interface PdfLu {
  chemin: string;
  texte: string;
  pages: string[];
  nombrePages: number;
  /** Page size as "W x H" in points, from pdfinfo. */
  taillePage: string;
}

export function lirePdf(chemin: string): PdfLu {
  const texte = execFileSync('pdftotext', ['-layout', chemin, '-'], { encoding: 'utf8' });
  const info = execFileSync('pdfinfo', [chemin], { encoding: 'utf8' });
  const nombrePages = Number(/Pages:\s+(\d+)/.exec(info)?.[1] ?? 0);
  const taillePage = /Page size:\s+([\d.]+ x [\d.]+)/.exec(info)?.[1] ?? '';
  return { chemin, texte, pages: texte.split('\f').slice(0, nombrePages), nombrePages, taillePage };
}

export function ecrirePdf(base64: string, nom: string): string {
  const chemin = join(dossier, `${nom}.pdf`);
  writeFileSync(chemin, Buffer.from(base64, 'base64'));
  return chemin;
}

export async function rendreEtLire(definition: TDocumentDefinitions, nom: string): Promise<PdfLu> {
  return lirePdf(ecrirePdf(await rendreDefinition(definition), nom));
}

/** First page as a PNG at 50 dpi under /tmp/captures-documents, to look at (only with TALMEO_CAPTURES set). */
export function capturerPng(chemin: string, nom: string): void {
  if (!process.env.TALMEO_CAPTURES) return;
  const sortie = '/tmp/captures-documents';
  mkdirSync(sortie, { recursive: true });
  execFileSync('pdftoppm', ['-png', '-r', '50', '-f', '1', '-l', '1', '-singlefile', chemin, join(sortie, nom)]);
}
