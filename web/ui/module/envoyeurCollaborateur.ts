// The workspace's change sender on a collaborator device: hands each change
// to the collaborator client and translates its result for the workspace.

import type { ChangementAEnvoyer, ResultatChangement } from '../../collaboration';
import type { EnvoyeurChangement } from '../commun/ecriture';

/** What the sender needs from the collaborator client. */
export interface ExpediteurCollaborateur {
  envoyerChangement(changement: ChangementAEnvoyer): Promise<ResultatChangement>;
}

export function envoyeurCollaborateur(client: ExpediteurCollaborateur): EnvoyeurChangement {
  return async (c) => {
    const r = await client.envoyerChangement({
      type: c.type,
      table: c.table,
      op_uuid: c.op_uuid,
      ...(c.type === 'upsert' ? { record: c.record } : { id: c.id }),
      // A new record (version 0) is sent without a base version.
      ...(c.type === 'upsert' && c.base_version > 0 ? { base_version: c.base_version } : {}),
      ...(c.base_op_uuid ? { base_op_uuid: c.base_op_uuid } : {}),
    });
    if (r.conflit) return { statut: 'conflit', message: r.message };
    if (r.ok && r.horsLigne) return { statut: 'hors_ligne', message: r.message, record: r.record };
    if (r.ok) return { statut: 'accepte', message: r.message, record: r.record };
    return { statut: 'refuse', message: r.message ?? r.erreur };
  };
}
