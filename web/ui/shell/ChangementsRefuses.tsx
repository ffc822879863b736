// The changes of this device the main device refused while the queue was sent: never
// deleted, each shown with the reason and its values (selectable text, copied on request:
// a phone's plain-HTTP page has no clipboard API) and offered again with "Réessayer".

import type { ChangementRefuse } from '../../collaboration/stockageCollaborateur';
import { ValeursACopier } from './ValeursACopier';

interface Proprietes {
  refus: readonly ChangementRefuse[];
  reessayer(op_uuid: string): Promise<void>;
}

function Refus({ r, reessayer }: { r: ChangementRefuse; reessayer(op_uuid: string): Promise<void> }) {
  return (
    <li>
      <p>
        {r.changement.table} · {r.erreur}
      </p>
      <ValeursACopier valeurs={r.changement} libelle="Valeurs du changement refusé" />
      <button type="button" className="talmeo-bouton talmeo-bouton-petit" onClick={() => void reessayer(r.changement.op_uuid)}>
        Réessayer
      </button>
    </li>
  );
}

export function ChangementsRefuses(p: Proprietes) {
  if (p.refus.length === 0) return null;
  return (
    <details className="talmeo-banniere-refus">
      <summary>Changements refusés ({p.refus.length})</summary>
      <ul>
        {p.refus.map((r) => (
          <Refus key={r.changement.op_uuid} r={r} reessayer={p.reessayer} />
        ))}
      </ul>
    </details>
  );
}
