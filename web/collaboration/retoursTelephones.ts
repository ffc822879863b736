// What the main device tells a phone about its changes the server accepted but this device
// did not apply: each Wi-Fi conflict (the record changed here since the phone read it) or
// refusal (the write command refused the values) that waits in the owner's conflict list
// is published with its author's account, and the phone shows it until the owner settles it.
// The phone had been told "ok": without this, its edit would just vanish from its screen.

import { estObjet } from '../engine/objets';
import type { ConflitSynchronisation } from './conflits';

export interface RetourTelephone {
  /** The phone's change (its record's `op_uuid`); empty for a deletion. */
  op_uuid: string;
  table: string;
  id: string;
  statut: 'conflit' | 'refus';
  /** What the person reads on the phone. */
  message: string;
  /** The values the phone sent; null for a deletion. */
  valeurs: Record<string, unknown> | null;
}

/** The newest returns published per account: each holds a record of at most 64 KiB. */
export const RETOURS_PAR_COMPTE_MAX = 10;

export const MESSAGE_RETOUR_CONFLIT =
  'En conflit sur l’appareil maître : la fiche y a changé depuis votre lecture. Le propriétaire choisira la version à garder.';
export const MESSAGE_RETOUR_SUPPRESSION =
  'Suppression en conflit sur l’appareil maître : la fiche y a changé depuis votre lecture. Le propriétaire choisira.';

function retourDe(c: ConflitSynchronisation): RetourTelephone {
  const suppression = c.suppression === 'distant';
  const op = suppression ? '' : c.distant.op_uuid;
  return {
    op_uuid: typeof op === 'string' ? op : '',
    table: c.table,
    id: c.id,
    statut: c.refus ? 'refus' : 'conflit',
    message: c.refus ? `Appareil maître : ${c.refus}` : suppression ? MESSAGE_RETOUR_SUPPRESSION : MESSAGE_RETOUR_CONFLIT,
    valeurs: suppression ? null : c.distant,
  };
}

/** The waiting returns of each phone account (by identifier), newest last. */
export function retoursParAuteur(conflits: readonly ConflitSynchronisation[]): Map<string, RetourTelephone[]> {
  const parAuteur = new Map<string, RetourTelephone[]>();
  for (const c of conflits) {
    if (c.source !== 'wifi' || !c.auteur) continue;
    const liste = parAuteur.get(c.auteur) ?? [];
    liste.push(retourDe(c));
    parAuteur.set(c.auteur, liste);
  }
  for (const [auteur, liste] of parAuteur) parAuteur.set(auteur, liste.slice(-RETOURS_PAR_COMPTE_MAX));
  return parAuteur;
}

/**
 * The accounts as published to the server, each with its waiting returns (`retours`): the
 * server shows an account to its own sessions only, so a phone reads its own returns and
 * nobody else's.
 */
export function comptesAvecRetours<T extends Record<string, unknown>>(comptes: readonly T[], conflits: readonly ConflitSynchronisation[]): T[] {
  const parAuteur = retoursParAuteur(conflits);
  if (parAuteur.size === 0) return [...comptes];
  return comptes.map((c) => {
    const retours = typeof c.identifiant === 'string' ? parAuteur.get(c.identifiant) : undefined;
    return retours ? { ...c, retours } : c;
  });
}

/** The well-formed returns of the account the server showed (the phone's side). */
export function commeRetours(valeur: unknown): RetourTelephone[] {
  if (!Array.isArray(valeur)) return [];
  return valeur
    .filter(
      (r): r is RetourTelephone =>
        estObjet(r) &&
        typeof r.table === 'string' &&
        typeof r.id === 'string' &&
        typeof r.message === 'string' &&
        (r.statut === 'conflit' || r.statut === 'refus') &&
        (r.valeurs === null || estObjet(r.valeurs)),
    )
    .map((r) => ({ ...r, op_uuid: typeof r.op_uuid === 'string' ? r.op_uuid : '' }))
    .slice(-RETOURS_PAR_COMPTE_MAX);
}
