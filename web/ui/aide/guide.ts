// Contents of the offline guide: the getting-started cards and the page of
// each module, computed from the module definitions so that the guide always
// matches the forms and documents the program really has.

import type { ModuleDefinition } from '../../engine';

/** The guide's selected page: "demarrage" or a module id. */
export type PageGuide = 'demarrage' | string;

export interface PageAideModule {
  titre: string;
  objet: string;
  /** Name of the module's first document ("Document A4" when it has none). */
  document: string;
  /** Labels of the required fields, or of the first four fields when none is required. */
  champs: string[];
}

export function pageAideModule(module: ModuleDefinition): PageAideModule {
  const requis = module.champs.filter((c) => c.obligatoire);
  const champs = (requis.length > 0 ? requis : module.champs.slice(0, 4)).map((c) => c.libelle);
  return {
    titre: `Module : ${module.nom}`,
    objet: module.objetCentral,
    document: module.documents[0]?.nom ?? 'Document A4',
    champs,
  };
}
