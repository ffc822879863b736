// The open document preview: at most one, drawn by `ZoneApercu` in the workspace's tree.
// The state lives apart from the preview's code so that a lock or a session end (which
// take the workspace away) reach it without loading the document composer.

import { retirerZoneImpression } from '../../documents/impression';
import type { DemandeDocument } from './demandesDocuments';

export interface ApercuOuvert {
  demande: DemandeDocument;
  numero: number;
}

let apercuOuvert: ApercuOuvert | null = null;
let numeroApercu = 0;
const abonnes = new Set<() => void>();

function publier(suivant: ApercuOuvert | null): void {
  apercuOuvert = suivant;
  for (const abonne of abonnes) abonne();
}

export function sAbonnerApercu(abonne: () => void): () => void {
  abonnes.add(abonne);
  return () => abonnes.delete(abonne);
}

export function lireApercuOuvert(): ApercuOuvert | null {
  return apercuOuvert;
}

/** Closes the open preview, if any. */
export function fermerApercu(): void {
  if (apercuOuvert) publier(null);
}

/**
 * Takes every document that shows records off the page: the preview and the
 * document laid into the page for printing. Called when the session locks or
 * ends, so that nothing stays readable over the sign-in screen.
 */
export function fermerDocumentsAffiches(): void {
  fermerApercu();
  retirerZoneImpression();
}

/** Opens the preview over the page (replacing an open one). */
export function ouvrirApercu(demande: DemandeDocument): void {
  numeroApercu += 1;
  publier({ demande, numero: numeroApercu });
}
