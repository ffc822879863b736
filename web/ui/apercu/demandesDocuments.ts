// What the module workspace asks of the documents package: previews,
// printing, PDF export, the blank entry form and the WhatsApp summary.
// The workspace builds no document itself; it hands over the module, the
// records concerned, the document type and the orientation, and shows the
// message that comes back in its message line.

import type { ComponentType } from 'react';
import type { Fiche, ModuleDefinition } from '../../engine/index';
import { libelleOrientation, type Orientation } from '../../documents/orientations';
import type { Structure } from '../../access/structure';

/** Kind of document the workspace asks for. */
export type TypeDocumentModule = 'fiche' | 'liste';

/** One document request from the workspace. */
export interface DemandeDocument {
  module: ModuleDefinition;
  /** The record (type "fiche") or the records (type "liste") to show. */
  fiches: readonly Fiche[];
  /** "Médicament en stock", "État — {nom}" or "{nom} — Sélection". */
  titre: string;
  type: TypeDocumentModule;
  orientation: Orientation;
  /** Currency shown on amounts (`devise` of the organisation profile). */
  devise: string;
  /** Organisation profile, as the shell holds it. */
  structure: Structure;
  /**
   * Told when the user picks another orientation in the preview (already
   * stored for the type), so that the caller's next documents use it too.
   */
  surOrientation?(orientation: Orientation): void;
}

/** Outcome of a document action: the message to show, when there is one. */
export interface ResultatDocument {
  ok: boolean;
  message?: string;
}

/** Message after an export: the export's own message with the orientation, or the success or failure text ("{libelle}" is the orientation). */
export function messageExport(
  r: ResultatDocument,
  orientation: Orientation,
  succes = 'Export PDF terminé ({libelle}).',
  echec = "Échec de l'export PDF.",
): string {
  const libelle = libelleOrientation(orientation);
  if (r.message) return `${r.message} (${libelle})`;
  return r.ok ? succes.replace('{libelle}', libelle) : echec;
}

export interface ActionsDocuments {
  /** Opens the on-screen preview of the document. */
  apercu(demande: DemandeDocument): Promise<ResultatDocument>;
  /** Closes the preview opened by `apercu`, if it is still open. */
  fermerApercu(): void;
  /** Where the open preview is drawn; the workspace places it in its tree. */
  ZoneApercu: ComponentType;
  /** Prints the document as an A4 page. */
  imprimer(demande: DemandeDocument): Promise<ResultatDocument>;
  /** Saves the document as a PDF file. */
  exporterPdf(demande: DemandeDocument): Promise<ResultatDocument>;
  /** Saves the blank entry form of the module in the given orientation (stored one when absent). */
  ficheVierge(module: ModuleDefinition, structure: Structure, orientation?: Orientation): Promise<ResultatDocument>;
  /**
   * Stock module: saves the A4 landscape list of the lots to pull or to sell
   * first, from the module's records (absent when not offered).
   */
  lotsARetirer?(fiches: readonly Fiche[], devise: string, structure: Structure): Promise<ResultatDocument>;
  /** Opens WhatsApp with the summary of one record. */
  whatsApp(module: ModuleDefinition, fiche: Fiche, devise: string, structure: Structure): Promise<ResultatDocument>;
}
