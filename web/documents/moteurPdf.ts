// The PDF generator (a separate chunk with its Roboto fonts, fetched on first
// use) and in-memory rendering of a generator definition.

import type { TCreatedPdf, TDocumentDefinitions } from 'pdfmake/interfaces';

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

/** Registers the fonts with the generator module and returns the generator. */
export function installerGenerateur(moduleGen: unknown, modulePolices: unknown): GenerateurPdf {
  const generateur = parDefaut<ModuleGenerateur>(moduleGen);
  generateur.addVirtualFileSystem(parDefaut<Record<string, string>>(modulePolices));
  generateur.addFonts(POLICES);
  return generateur;
}

let chargement: Promise<GenerateurPdf> | null = null;

/**
 * The generator, loaded with its fonts on the first call (both fetched at the
 * same time) and shared by every later call. A failed load is retried next time.
 */
export function chargerGenerateurPdf(): Promise<GenerateurPdf> {
  if (!chargement) {
    chargement = Promise.all([import('pdfmake/build/pdfmake'), import('pdfmake/build/vfs_fonts')])
      .then(([moduleGen, modulePolices]) => installerGenerateur(moduleGen, modulePolices))
      .catch((e: unknown) => {
        chargement = null;
        throw e;
      });
  }
  return chargement;
}

/** Uses an already loaded generator from now on (the background worker bundles its own). */
export function definirGenerateurPdf(generateur: GenerateurPdf): void {
  chargement = Promise.resolve(generateur);
}

/** Renders a generator definition in memory as base64. */
export async function rendreDefinition(definition: TDocumentDefinitions): Promise<string> {
  const generateur = await chargerGenerateurPdf();
  return generateur.createPdf(definition).getBase64();
}

