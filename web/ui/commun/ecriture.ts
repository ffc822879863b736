// The workspace's single writing path (form, quick creation, CSV import) and
// its delete path. On the main device, and in training mode anywhere, they
// go to the record engine; on a collaborator device they hand a change to
// the collaborator's sender, which a later part of the program provides.

import { horodatageIso, nouvelUuid, type Fiche, type LectureFiche, type RecordStore, type ResultatCreations, type Valeurs } from '../../engine';
import { ajouterConflitsAppareil } from '../../collaboration/conflitsAppareil';
import { texteErreur } from '../../engine/erreurs';

/** A change handed to the main device by a collaborator device. */
export interface Changement {
  type: 'upsert' | 'delete';
  table: string;
  /** The record (upsert) or the record's id (delete). */
  record?: Record<string, unknown>;
  id?: string;
  op_uuid: string;
  base_version: number;
  /** Identity (`op_uuid`) of the version the change was based on; absent for a new record. */
  base_op_uuid?: string;
}

/** Answer of the collaborator's sender. */
export interface ReponseChangement {
  statut: 'accepte' | 'hors_ligne' | 'conflit' | 'refuse';
  message?: string;
  record?: Record<string, unknown>;
}

export type EnvoyeurChangement = (changement: Changement) => Promise<ReponseChangement>;

export interface ResultatEcriture {
  ok: boolean;
  message?: string;
  fiche?: Fiche;
  /** The main device reported a version conflict (decided in the conflict dialog). */
  conflit?: boolean;
  /** The write failed with an error (storage, sender), as opposed to a refusal. */
  erreur?: boolean;
  /** Refused for want of stock: the boxes that can be sold. */
  vendables?: number;
}

export interface CheminEcriture {
  store: RecordStore | null;
  identifiant: string;
  formation: boolean;
  /** Present on a collaborator device. */
  envoyeur?: EnvoyeurChangement | null;
}

function collaborateur(chemin: CheminEcriture): chemin is CheminEcriture & { envoyeur: EnvoyeurChangement } {
  return Boolean(chemin.envoyeur) && !chemin.formation;
}

function texteOuVide(v: unknown): string {
  return v === undefined || v === null ? '' : String(v);
}

export const MESSAGE_CONFLIT_LOCAL = 'Conflit détecté : choisissez la version dans la fenêtre de résolution.';

/**
 * Writes one record into a module table; `lu` (the version and change the
 * form read) is given for an update. On the main device a record changed
 * since it was read is not overwritten: both versions go to the conflict
 * list, whose dialog lets the user choose.
 */
export async function ecrireFiche(
  chemin: CheminEcriture,
  table: string,
  valeurs: Valeurs,
  lu?: LectureFiche,
  controle: 'complet' | 'types' = 'types',
  refuserSiManque = false,
): Promise<ResultatEcriture> {
  try {
    if (collaborateur(chemin)) {
      const base = lu?.version ?? 0;
      const record: Record<string, unknown> = {
        ...valeurs,
        id: texteOuVide(valeurs.id) || nouvelUuid(),
        op_uuid: texteOuVide(valeurs.op_uuid) || nouvelUuid(),
        op_uuid_base: lu?.op_uuid ?? '',
        version_enregistrement: base + 1,
        cree_le: texteOuVide(valeurs.cree_le) || horodatageIso(new Date()),
        modifie_le: horodatageIso(new Date()),
        est_formation: false,
      };
      const reponse = await chemin.envoyeur({
        type: 'upsert',
        table,
        record,
        op_uuid: String(record.op_uuid),
        base_version: base,
        // The server accepts the change only over the very version read.
        ...(lu?.op_uuid ? { base_op_uuid: lu.op_uuid } : {}),
      });
      switch (reponse.statut) {
        case 'conflit':
          return { ok: false, conflit: true, message: reponse.message || MESSAGE_CONFLIT_LOCAL };
        case 'hors_ligne':
          return {
            ok: true,
            fiche: record as Fiche,
            message: reponse.message || 'Hors ligne : fiche enregistrée en brouillon et mise en attente de synchronisation.',
          };
        case 'accepte':
          return { ok: true, fiche: (reponse.record ?? record) as Fiche, message: reponse.message };
        default:
          return { ok: false, message: reponse.message || "Enregistrement refusé par l'appareil maître." };
      }
    }
    if (!chemin.store) return { ok: false, message: 'Enregistrement non appliqué.' };
    const store = chemin.store;
    const issue = await store.ecrireFiche(
      table,
      { valeurs, lu: lu ?? null },
      { utilisateur: chemin.identifiant, formation: chemin.formation, controle, refuserSiManque },
    );
    switch (issue.statut) {
      case 'ecrite':
      case 'deja_appliquee':
        return { ok: true, fiche: issue.fiche };
      case 'refusee':
        return { ok: false, message: issue.message, vendables: issue.vendables };
      default: {
        if (!issue.stockee) return { ok: false, message: 'Cette fiche a été supprimée entre-temps : enregistrement non appliqué.' };
        if (!chemin.formation) {
          await ajouterConflitsAppareil(store, [
            { table, id: issue.stockee.id, local: issue.proposee, distant: issue.stockee, source: 'wifi', cote_stocke: 'distant' },
          ]);
        }
        return { ok: false, conflit: true, message: MESSAGE_CONFLIT_LOCAL };
      }
    }
  } catch (e) {
    return { ok: false, erreur: true, message: e instanceof Error && e.message ? e.message : undefined };
  }
}

/**
 * Writes several records of one table that stand or fall together (the
 * lines of one ticket): on the main device, and in training mode, in one
 * engine transaction, none written when one is refused or in conflict. On a
 * collaborator device one change per record, in order: the first refusal
 * stops, and the message says how many were sent before it.
 */
export async function ecrireFichesEnsemble(
  chemin: CheminEcriture,
  table: string,
  demandes: readonly { valeurs: Valeurs; lu?: LectureFiche }[],
  refuserSiManque = false,
): Promise<ResultatEcriture & { fiches?: Fiche[] }> {
  if (demandes.length === 1) {
    const r = await ecrireFiche(chemin, table, demandes[0].valeurs, demandes[0].lu, 'complet', refuserSiManque);
    return r.fiche ? { ...r, fiches: [r.fiche] } : r;
  }
  if (collaborateur(chemin)) {
    const fiches: Fiche[] = [];
    for (const d of demandes) {
      const r = await ecrireFiche(chemin, table, d.valeurs, d.lu, 'complet');
      if (!r.ok || !r.fiche) {
        const envoyees = fiches.length > 0 ? ` (${fiches.length} ligne(s) déjà envoyée(s))` : '';
        return { ...r, message: `${r.message || 'Enregistrement non appliqué.'}${envoyees}`, fiches };
      }
      fiches.push(r.fiche);
    }
    return { ok: true, fiche: fiches[0], fiches };
  }
  if (!chemin.store) return { ok: false, message: 'Enregistrement non appliqué.' };
  const store = chemin.store;
  try {
    const issues = await store.ecrireLot(
      table,
      demandes.map((d) => ({ valeurs: d.valeurs, lu: d.lu ?? null })),
      { utilisateur: chemin.identifiant, formation: chemin.formation, controle: 'complet', refuserSiManque, toutOuRien: true },
    );
    const refus = issues.find((i) => i.statut === 'refusee');
    if (refus && refus.statut === 'refusee') return { ok: false, message: refus.message, vendables: refus.vendables };
    const conflit = issues.findIndex((i) => i.statut === 'conflit');
    if (conflit >= 0) {
      const issue = issues[conflit];
      if (issue.statut === 'conflit' && issue.stockee && !chemin.formation) {
        await ajouterConflitsAppareil(store, [{ table, id: issue.stockee.id, local: issue.proposee, distant: issue.stockee, source: 'wifi', cote_stocke: 'distant' }]);
      }
      return { ok: false, conflit: true, message: MESSAGE_CONFLIT_LOCAL };
    }
    const fiches = issues.flatMap((i) => (i.statut === 'ecrite' || i.statut === 'deja_appliquee' ? [i.fiche] : []));
    return { ok: true, fiche: fiches[0], fiches };
  } catch (e) {
    return { ok: false, erreur: true, message: texteErreur(e) };
  }
}

/**
 * Creates new records (CSV import). On the main device, and in training mode,
 * all of them in one engine transaction: an error leaves none, a row the
 * write command refuses is left out and reported. On a
 * collaborator device one change per record: a refused record is skipped
 * and not counted; an error stops, the records sent before it staying sent.
 * `progression` is told from time to time how many rows are done.
 */
export async function creerFiches(
  chemin: CheminEcriture,
  table: string,
  lignes: readonly Valeurs[],
  progression?: (faites: number, total: number) => void,
): Promise<ResultatCreations> {
  if (collaborateur(chemin)) {
    let crees = 0;
    const refusees: { index: number; message: string }[] = [];
    for (const [index, valeurs] of lignes.entries()) {
      if (index % 50 === 0) progression?.(index, lignes.length);
      const r = await ecrireFiche(chemin, table, valeurs);
      if (r.ok) crees += 1;
      else if (r.erreur) return { ok: false, crees, message: r.message };
      else refusees.push({ index, message: r.message ?? 'Enregistrement refusé.' });
    }
    return { ok: true, crees, refusees };
  }
  if (!chemin.store) return { ok: false, crees: 0, message: 'Enregistrement non appliqué.' };
  try {
    const issues = await chemin.store.ecrireLot(
      table,
      lignes.map((valeurs) => ({ valeurs: { ...valeurs, id: undefined, op_uuid: undefined }, lu: null })),
      { utilisateur: chemin.identifiant, formation: chemin.formation, controle: 'types', progression },
    );
    const refusees: { index: number; message: string }[] = [];
    issues.forEach((issue, index) => {
      if (issue.statut === 'refusee') refusees.push({ index, message: issue.message });
    });
    return { ok: true, crees: issues.filter((i) => i.statut === 'ecrite').length, refusees };
  } catch (e) {
    return { ok: false, crees: 0, message: texteErreur(e) };
  }
}

export interface ResultatSuppression {
  ok: boolean;
  message?: string;
  /** Ids actually deleted (a refused run keeps those sent before). */
  supprimes: string[];
}

/** Deletes records: at once through the engine, or one change per id on a collaborator device. */
export async function supprimerFiches(chemin: CheminEcriture, table: string, ids: readonly string[]): Promise<ResultatSuppression> {
  if (collaborateur(chemin)) {
    const supprimes: string[] = [];
    // A record changed elsewhere since it was shown waits in the conflict dialog (opened by
    // the conflict list); the other records of the selection are still deleted.
    let conflit = '';
    for (const id of ids) {
      try {
        const reponse = await chemin.envoyeur({ type: 'delete', table, id, op_uuid: nouvelUuid(), base_version: 0 });
        if (reponse.statut === 'conflit') {
          conflit = reponse.message || MESSAGE_CONFLIT_LOCAL;
          continue;
        }
        if (reponse.statut !== 'accepte' && reponse.statut !== 'hors_ligne') {
          return { ok: false, supprimes, message: reponse.message || "Suppression refusée par l'appareil maître." };
        }
      } catch (e) {
        return { ok: false, supprimes, message: e instanceof Error && e.message ? e.message : "Suppression refusée par l'appareil maître." };
      }
      supprimes.push(id);
    }
    return conflit ? { ok: false, supprimes, message: conflit } : { ok: true, supprimes };
  }
  if (!chemin.store) return { ok: false, supprimes: [] };
  try {
    await chemin.store.supprimerFiches(table, ids, chemin.identifiant);
    return { ok: true, supprimes: [...ids] };
  } catch (e) {
    return { ok: false, supprimes: [], message: texteErreur(e) };
  }
}
