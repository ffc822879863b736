// What a phone checks before it sends (or queues) a change: the main device's write command
// runs the module's value rules and the record bounds on every change it applies, and the
// collaboration server checks the same (rules published with the copy, bounds generated from
// the same file). Running that very command here, without storage, the phone tells the person
// at once, and never queues a change that would be refused later.

import { horodatageIso, nouvelUuid } from '../engine';
import { deciderEcriture } from '../engine/ecritureFiche';
import { estObjet } from '../engine/objets';
import type { Valeurs } from '../engine/types';

/** The main device's refusal of this change's record, or null when it would take it. */
export function refusAvantEnvoi(changement: { type?: unknown; table?: unknown; record?: unknown }): string | null {
  if (changement.type !== 'upsert' || typeof changement.table !== 'string' || !estObjet(changement.record)) return null;
  const decision = deciderEcriture(
    changement.table,
    undefined,
    { valeurs: changement.record as Valeurs, lu: null },
    { utilisateur: '', controle: 'types', surEtatCourant: true },
    { maintenant: horodatageIso(), uuid: nouvelUuid },
  );
  return decision.statut === 'refusee' ? decision.message : null;
}
