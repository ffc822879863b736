// This person's changes the server accepted but the main device did not apply: a conflict
// the owner will settle there, or values its write command refused. Shown until the owner
// settles them, with the values the phone sent, so that nothing vanishes without a word.

import type { RetourTelephone } from '../../collaboration/retoursTelephones';
import { moduleParTable } from '../../engine';
import { ValeursACopier } from './ValeursACopier';

export function ChangementsNonAppliques({ retours }: { retours: readonly RetourTelephone[] }) {
  if (retours.length === 0) return null;
  return (
    <details className="talmeo-banniere-refus" data-testid="changements-non-appliques">
      <summary>Changements en attente du propriétaire ({retours.length})</summary>
      <ul>
        {retours.map((r) => (
          <li key={`${r.table}:${r.id}:${r.op_uuid}`}>
            <p>
              {moduleParTable(r.table)?.nom ?? r.table} · {r.message}
            </p>
            {r.valeurs ? <ValeursACopier valeurs={r.valeurs} libelle="Valeurs envoyées" /> : null}
          </li>
        ))}
      </ul>
    </details>
  );
}
