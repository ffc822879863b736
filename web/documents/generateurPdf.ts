// Loading of the PDF generator (a separate chunk with its Roboto fonts,
// fetched on first use) and the rendering and saving of documents.

import type { TCreatedPdf, TDocumentDefinitions } from 'pdfmake/interfaces';
import { HostBridge } from '../bridge/hostBridge';
import { dateDuJour, type ModuleDefinition } from '../engine';
import { composerPdf } from './composerPdf';
import { geometrieA4, orientationDe, type Orientation } from './orientations';
import type { DocumentDescription, StructureDocument } from './types';

export interface GenerateurPdf {
  createPdf(definition: TDocumentDefinitions): TCreatedPdf;
}

interface ModuleGenerateur {
  createPdf(definition: TDocumentDefinitions): TCreatedPdf;
  addVirtualFileSystem(vfs: Record<string, string>): void;
  addFonts(fonts: Record<string, Record<string, string>>): void;
}

const POLICES = {
  Roboto: {
    normal: 'Roboto-Regular.ttf',
    bold: 'Roboto-Medium.ttf',
    italics: 'Roboto-Italic.ttf',
    bolditalics: 'Roboto-MediumItalic.ttf',
  },
};

function parDefaut<T>(module: unknown): T {
  const m = module as { default?: unknown };
  return (m && typeof m === 'object' && 'default' in m && m.default ? m.default : module) as T;
}

let chargement: Promise<GenerateurPdf> | null = null;

/**
 * The generator, loaded with its fonts on the first call (both fetched at the
 * same time) and shared by every later call. A failed load is retried next time.
 */
export function chargerGenerateurPdf(): Promise<GenerateurPdf> {
  if (!chargement) {
    chargement = Promise.all([import('pdfmake/build/pdfmake'), import('pdfmake/build/vfs_fonts')])
      .then(([moduleGen, modulePolices]) => {
        const generateur = parDefaut<ModuleGenerateur>(moduleGen);
        const vfs = parDefaut<Record<string, string>>(modulePolices);
        generateur.addVirtualFileSystem(vfs);
        generateur.addFonts(POLICES);
        return generateur;
      })
      .catch((e: unknown) => {
        chargement = null;
        throw e;
      });
  }
  return chargement;
}

export interface ResultatPdf {
  ok: boolean;
  base64: string;
  definition: TDocumentDefinitions;
}

/** Renders a generator definition in memory as base64. */
export async function rendreDefinition(definition: TDocumentDefinitions): Promise<string> {
  const generateur = await chargerGenerateurPdf();
  return generateur.createPdf(definition).getBase64();
}

/** Composes and renders the document described; rejects when the generator fails. */
export async function genererPdfBase64(description: DocumentDescription): Promise<ResultatPdf> {
  const definition = composerPdf(description);
  const base64 = await rendreDefinition(definition);
  return { ok: true, base64, definition };
}

export interface ResultatExport {
  ok: boolean;
  chemin?: string;
  message: string;
  definition: TDocumentDefinitions;
}

export function avecExtensionPdf(nom: string): string {
  return /\.pdf$/i.test(nom) ? nom : `${nom}.pdf`;
}

/** Saves an already composed definition through the host (or as a download). */
export async function enregistrerDefinition(definition: TDocumentDefinitions, nomFichier: string, ouvrirApres = false): Promise<ResultatExport> {
  const base64 = await rendreDefinition(definition);
  const r = await HostBridge.enregistrerFichier(avecExtensionPdf(nomFichier), 'application/pdf', base64, ouvrirApres);
  return { ok: r.ok, chemin: r.chemin, message: r.message, definition };
}

/** Composes, renders and saves a document as "{nom}.pdf". */
export async function exporterPdf(description: DocumentDescription, nomFichier: string, ouvrirApres = false): Promise<ResultatExport> {
  return enregistrerDefinition(composerPdf(description), nomFichier, ouvrirApres);
}

/** The blank entry form of a module: numbered rows to fill in by hand, then type in. */
export function decrireFicheVierge(module: ModuleDefinition, structure: StructureDocument, orientation: Orientation, date = dateDuJour()): DocumentDescription {
  const g = geometrieA4(orientation);
  const champs = module.champs.filter((c) => c.type !== 'calcule').slice(0, g.maxChampsVierge);
  const entetes = ['Repère', ...champs.map((c) => c.libelle), 'Reporté', 'Réf. app'];
  const nombre = orientation === 'landscape' ? 10 : 12;
  const lignes = Array.from({ length: nombre }, (_, i) => [String(i + 1), ...champs.map(() => ''), '[ ]', '']);
  return {
    titre: `Fiche de saisie vierge — ${module.nom}`,
    dateDocument: date,
    structure,
    entetes,
    lignes,
    alignements: entetes.map(() => 'left'),
    densiteTableau: 'normal',
    signable: false,
    orientation,
  };
}

export async function exporterFicheVierge(module: ModuleDefinition, structure: StructureDocument, orientation?: Orientation): Promise<ResultatExport> {
  const choisie: Orientation = orientation ?? orientationDe('vierge');
  return exporterPdf(decrireFicheVierge(module, structure, choisie), `fiche-vierge-${module.id}-${choisie}.pdf`);
}
