// Paper width of the receipt printer beside this till: a setting of the
// device (each counter has its own printer), 80 mm unless set to 58 mm.

import { ecrireTexte, lireTexte } from './stockageLocal';

export const CLE_LARGEUR_TICKET = 'talmeo-ticket-largeur-v1';

export function lireLargeurTicket(): 80 | 58 {
  return lireTexte(CLE_LARGEUR_TICKET) === '58' ? 58 : 80;
}

export function enregistrerLargeurTicket(largeur: 80 | 58): void {
  ecrireTexte(CLE_LARGEUR_TICKET, String(largeur));
}
