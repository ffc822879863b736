// Applying the user's choice on a synchronisation conflict. A Wi-Fi conflict
// while the session runs is settled on the server; a package conflict (or a
// Wi-Fi conflict on the main device) is settled by writing the chosen side
// through the engine's write command, with its own journal action.

import { ConflitSuppression, mouvementsDepuis, nouvelUuid, num, texteErreur, type RecordStore, type Valeur } from '../engine';
import type { ClientCollaborateur } from './clientCollaborateur';
import { coteStocke, versionDe, type ConflitSynchronisation, type ListeConflits } from './conflits';

export type ChoixConflit = 'local' | 'distant';

export interface ContexteResolution {
  conflits: ListeConflits;
  /** The collaborator session (collaborator devices). */
  client?: ClientCollaborateur | null;
  /** The local database (main device). */
  store?: RecordStore | null;
  /** Signed-in identifier, author of the journal entry. */
  identifiant?: string;
  horloge?: () => Date;
  uuid?: () => string;
}

export interface ResultatResolution {
  ok: boolean;
  /** For the team screen's message box (local settlement) or the dialog (failure). */
  message?: string;
}

export const MESSAGE_SESSION_TERMINEE_CONFLIT =
  'Session Wi-Fi terminée : reconnectez-vous à l’équipe pour arbitrer ce conflit. Il reste conservé sur cet appareil.';

/**
 * Settles one conflict. On failure the conflict stays in the list (at its
 * place) so the dialog can offer the choice again.
 */
export async function resoudreConflit(
  conflit: ConflitSynchronisation,
  choix: ChoixConflit,
  contexte: ContexteResolution,
): Promise<ResultatResolution> {
  const client = contexte.client;
  if (conflit.source === 'wifi' && client && client.etat.jeton) {
    const r = await client.arbitrerConflitWifi(conflit, choix);
    if (!r.ok) return r;
    await contexte.conflits.retirer(conflit);
    return { ok: true };
  }
  const store = contexte.store;
  if (!store) {
    // A collaborator device has no local copy to write to: keep the conflict until a session runs again.
    return { ok: false, message: MESSAGE_SESSION_TERMINEE_CONFLIT };
  }
  if (conflit.refus) return ecarterRefus(conflit, choix, store, contexte);
  const libelle = choix === 'local' ? 'version locale conservée' : 'version distante appliquée';
  // The record as the dialog showed it on this device: the write goes only over that very version.
  const cote = conflit.cote_stocke ? coteStocke(conflit) : coteStocke(conflit, await store.lireFiche(conflit.table, conflit.id).catch(() => null));
  const montre = conflit.suppression === cote ? null : conflit[cote];
  const opMontre = montre && typeof montre.op_uuid === 'string' ? montre.op_uuid : '';
  const lu = montre === null ? null : { version: versionDe(montre), op_uuid: opMontre };
  const utilisateur = contexte.identifiant || 'proprietaire';
  if (conflit.suppression === choix) {
    // The chosen side is a deletion: the record is deleted (with its tombstone), never
    // replaced by the bare id that stands for that side.
    try {
      await store.supprimerFiches(conflit.table, [conflit.id], utilisateur, new Map([[conflit.id, montre === null ? null : opMontre]]));
      await store.ajouterJournal(utilisateur, choix === 'local' ? 'CONFLIT_RESOLU_LOCAL' : 'CONFLIT_RESOLU_DISTANT', conflit.table, `suppression ${conflit.id.slice(0, 10)}`);
    } catch (e) {
      if (e instanceof ConflitSuppression) return actualiser(conflit, cote, e.actuelles.get(conflit.id) ?? null, contexte);
      return { ok: false, message: texteErreur(e) };
    }
    await contexte.conflits.retirer(conflit);
    return { ok: true, message: `Conflit résolu sur ${conflit.id.slice(0, 10)} (${libelle}).` };
  }
  let choisi = choix === 'local' ? conflit.local : conflit.distant;
  if (conflit.table === 'stock_medicaments' && choix !== cote) choisi = await avecMouvementsDepuis(store, conflit.id, choisi);
  const opDistant = typeof conflit.distant.op_uuid === 'string' ? conflit.distant.op_uuid : undefined;
  try {
    // Written through the engine's write command over the version shown, based
    // on the other side's change: a later exchange with that device sees the
    // settled record as descending from its own.
    const issue = await store.ecrireFicheArbitree(
      conflit.table,
      { ...(choisi as Record<string, Valeur>), id: conflit.id, op_uuid: (contexte.uuid ?? nouvelUuid)() },
      utilisateur,
      choix === 'local' ? 'CONFLIT_RESOLU_LOCAL' : 'CONFLIT_RESOLU_DISTANT',
      opDistant,
      Math.max(versionDe(conflit.local), versionDe(conflit.distant)) + 1,
      lu,
    );
    if (issue.statut === 'conflit') return actualiser(conflit, cote, issue.stockee, contexte);
  } catch (e) {
    return { ok: false, message: texteErreur(e) };
  }
  await contexte.conflits.retirer(conflit);
  return { ok: true, message: `Conflit résolu sur ${conflit.id.slice(0, 10)} (${libelle}).` };
}

export const MESSAGE_REFUS_NON_APPLICABLE =
  'Ce changement a été refusé par l’appareil maître : il ne peut pas être appliqué tel quel. Reportez ses valeurs corrigées dans la fiche, puis écartez-le.';

/**
 * A phone's change the write command refused: it cannot be written as it stands, only set
 * aside (journalled); the stored record stays as it is, no new version is made of it.
 */
async function ecarterRefus(
  conflit: ConflitSynchronisation,
  choix: ChoixConflit,
  store: RecordStore,
  contexte: ContexteResolution,
): Promise<ResultatResolution> {
  if (choix === 'distant') return { ok: false, message: MESSAGE_REFUS_NON_APPLICABLE };
  try {
    const op = typeof conflit.distant.op_uuid === 'string' ? conflit.distant.op_uuid : '';
    await store.ajouterJournal(contexte.identifiant || 'proprietaire', 'CHANGEMENT_WIFI_ECARTE', conflit.table, `${conflit.id.slice(0, 10)} ${op}`.trim());
  } catch (e) {
    return { ok: false, message: texteErreur(e) };
  }
  await contexte.conflits.retirer(conflit);
  return { ok: true, message: `Changement refusé écarté sur ${conflit.id.slice(0, 10)}.` };
}

/**
 * A lot's side edited on another device, with the boxes that sales moved in
 * and out of the lot here since the version it edited: keeping that side
 * never brings back boxes already sold (nor loses boxes given back).
 */
async function avecMouvementsDepuis(store: RecordStore, id: string, cote: Record<string, unknown>): Promise<Record<string, unknown>> {
  const base = typeof cote.op_uuid_base === 'string' ? cote.op_uuid_base : '';
  const ecart = mouvementsDepuis(await store.lireMouvementsStock({ lot: id }), base, versionDe(cote) - 1);
  if (ecart === 0 || cote.quantite_stock === undefined) return cote;
  return { ...cote, quantite_stock: Math.max(0, Math.floor(num(cote.quantite_stock)) + ecart) };
}

export const MESSAGE_CONFLIT_ACTUALISE =
  'Cette fiche a changé depuis l’ouverture du conflit : sa version actuelle est maintenant affichée. Choisissez de nouveau.';

/** The stored record changed since the dialog showed it: the conflict shows it as it is now, nothing is written. */
async function actualiser(
  conflit: ConflitSynchronisation,
  cote: 'local' | 'distant',
  actuelle: Record<string, unknown> | null,
  contexte: ContexteResolution,
): Promise<ResultatResolution> {
  const autre = cote === 'local' ? 'distant' : 'local';
  const suppression = actuelle === null ? cote : conflit.suppression === autre ? autre : undefined;
  const { suppression: _s, ...reste } = conflit;
  const nouveau: ConflitSynchronisation = { ...reste, [cote]: actuelle ?? { id: conflit.id }, ...(suppression ? { suppression } : {}) };
  await contexte.conflits.remplacer(conflit, nouveau);
  return { ok: false, message: MESSAGE_CONFLIT_ACTUALISE };
}
