// The application's identity, written once: its name, maker and product code,
// its purpose line, and the version and package identifier read from
// package.json (the host generates its copy from it too).

import { talmeo, version } from '../package.json';

/** "1.0.1". */
export const VERSION_APPLICATION: string = version;

/** "com.talmeo.verolan": names the local database and the host's data folders. */
export const IDENTIFIANT_PAQUET: string = talmeo.identifiantPaquet;

/** The application's name, as every screen, document and file shows it. */
export const NOM_APPLICATION = 'TALMEO Verolan';

/** The maker's name (documents it issues, file names). */
export const EMETTEUR = 'TALMEO';

/** The product code in references and file names ("XOV"). */
export const CODE_PRODUIT = 'XOV';

export const IDENTITE_APPLICATION = Object.freeze({
  nom: NOM_APPLICATION,
  version: VERSION_APPLICATION,
  identifiantPaquet: IDENTIFIANT_PAQUET,
  finalite: `${NOM_APPLICATION} : Gestion complète et 100 % hors ligne d'une pharmacie privée indépendante de quartier — stock médicaments par numéro de lot et péremption, ventes comptoir, ordonnances et conseils officinaux, commandes grossistes répartiteurs, suivi patients chroniques et mutuelles, caisse journalière et trésorerie d'officine.`,
});
