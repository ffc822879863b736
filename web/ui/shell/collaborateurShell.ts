// What the shell derives from the collaborator session: the module counts from the collaborator tables,
// the banner's text, and the messages of a session that ends on this device.

import { libelleRole, type Compte } from '../../access';
import { catalogue } from '../../engine';
import type { TablesCollaborateur } from '../../collaboration';

export const MESSAGE_FIN_INACTIVITE = "Session Wi-Fi expirée après 5 minutes d'inactivité.";
export const MESSAGE_FIN_ARRIERE_PLAN = "Session Wi-Fi fermée après 5 minutes d'inactivité.";
export const INTERVALLE_COLLABORATEUR_MS = 4_000;

/** Records of each module (by module id) in the collaborator tables, training records left out. */
export function compterTables(tables: TablesCollaborateur): Record<string, number> {
  const compteurs: Record<string, number> = {};
  for (const m of catalogue) compteurs[m.id] = (tables[m.table] ?? []).filter((f) => f.est_formation !== true).length;
  return compteurs;
}

/** "Connecté au Wi-Fi équipe · Awa Nkounkou (Gestionnaire) · 3 opération(s) en attente". */
export function texteBanniere(enLigne: boolean, compte: Pick<Compte, 'nom_complet' | 'role'>, enAttente: number, enAttenteAutres = 0): string {
  const etat = enLigne ? 'Connecté au Wi-Fi équipe' : 'Hors ligne (brouillons locaux actifs)';
  const attente = enAttente > 0 ? ` · ${enAttente} opération(s) en attente` : '';
  // Changes another person made on this device leave only under that person's session.
  const autres = enAttenteAutres > 0 ? ` · ${enAttenteAutres} opération(s) d'un autre collaborateur en attente de son auteur` : '';
  return `${etat} · ${compte.nom_complet} (${libelleRole(compte.role)})${attente}${autres}`;
}

/** What became of a hand-over of other accounts' queued changes. */
export function texteRemise(remis: number, restants: number): string {
  const fait = `${remis} changement(s) d’autres comptes remis au propriétaire, qui les appliquera ou les écartera.`;
  if (restants === 0) return fait;
  return `${fait} ${restants} non remis (réseau ou droits) : ils restent sur cet appareil.`;
}
