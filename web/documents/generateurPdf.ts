// Rendering and saving of documents: composed here, rendered in a background
// worker when the page can start one (the page keeps painting meanwhile),
// else on the page itself.

import type { TDocumentDefinitions } from 'pdfmake/interfaces';
import { HostBridge } from '../bridge/hostBridge';
import { dateDuJour, type ModuleDefinition } from '../engine';
import { composerPdf } from './composerPdf';
import { geometrieA4, orientationDe, type Orientation } from './orientations';
import { avecImagesCompatibles } from './imagesPdf';
import { chargerGenerateurPdf, rendreDefinition } from './moteurPdf';
import { preparerRenduEnArrierePlan, rendreEnArrierePlan } from './renduEnArrierePlan';
import type { DocumentDescription, StructureDocument } from './types';

export { chargerGenerateurPdf, preparerRenduEnArrierePlan, rendreDefinition };

export interface ResultatPdf {
  ok: boolean;
  base64: string;
}

/**
 * The description's PDF as base64: composed and rendered in the background
 * worker, else on the page (composed there only then: a 1 000-row list costs
 * tens of milliseconds to compose, spent before the worker could start).
 */
async function rendreDescription(description: DocumentDescription): Promise<string> {
  // A failure in the worker (an engine that cannot run the generator there) is
  // retried on the page, which then reports its own error if it fails too.
  const enArrierePlan = await rendreEnArrierePlan(description).catch(() => null);
  return enArrierePlan ?? rendreDefinition(composerPdf(description));
}

/** Composes and renders the document described; rejects when the generator fails. */
export async function genererPdfBase64(source: DocumentDescription): Promise<ResultatPdf> {
  const description = await avecImagesCompatibles(source);
  return { ok: true, base64: await rendreDescription(description) };
}

export interface ResultatExport {
  ok: boolean;
  chemin?: string;
  message: string;
}

export function avecExtensionPdf(nom: string): string {
  return /\.pdf$/i.test(nom) ? nom : `${nom}.pdf`;
}

async function enregistrer(base64: string, nomFichier: string, ouvrirApres: boolean): Promise<ResultatExport> {
  const r = await HostBridge.enregistrerFichier(avecExtensionPdf(nomFichier), 'application/pdf', base64, ouvrirApres);
  return { ok: r.ok, chemin: r.chemin, message: r.message };
}

/** Renders an already composed definition on the page and saves it through the host (or as a download). */
export async function enregistrerDefinition(definition: TDocumentDefinitions, nomFichier: string, ouvrirApres = false): Promise<ResultatExport> {
  return enregistrer(await rendreDefinition(definition), nomFichier, ouvrirApres);
}

/** Composes, renders and saves a document as "{nom}.pdf". */
export async function exporterPdf(source: DocumentDescription, nomFichier: string, ouvrirApres = false): Promise<ResultatExport> {
  const description = await avecImagesCompatibles(source);
  return enregistrer(await rendreDescription(description), nomFichier, ouvrirApres);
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
