// The application's identity, shown in the header, the about screen and the
// page head.

import { IDENTIFIANT_PAQUET, VERSION_APPLICATION } from '../../identite';

export const IDENTITE_APPLICATION = Object.freeze({
  nom: 'TALMEO Verolan',
  version: VERSION_APPLICATION,
  identifiantPaquet: IDENTIFIANT_PAQUET,
  finalite:
    "TALMEO Verolan : Gestion complète et 100 % hors ligne d'une pharmacie privée indépendante de quartier — stock médicaments par numéro de lot et péremption, ventes comptoir, ordonnances et conseils officinaux, commandes grossistes répartiteurs, suivi patients chroniques et mutuelles, caisse journalière et trésorerie d'officine.",
});
