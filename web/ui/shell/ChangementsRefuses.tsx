// The changes of this device the main device refused while the queue was sent: never
// deleted, each shown with the reason and its values (selectable text, copied on request:
// a phone's plain-HTTP page has no clipboard API) and offered again with "Réessayer".

import { useRef } from 'react';
import type { ChangementRefuse } from '../../collaboration/stockageCollaborateur';

interface Proprietes {
  refus: readonly ChangementRefuse[];
  reessayer(op_uuid: string): Promise<void>;
}

function Refus({ r, reessayer }: { r: ChangementRefuse; reessayer(op_uuid: string): Promise<void> }) {
  const zone = useRef<HTMLTextAreaElement>(null);
  const copier = () => {
    zone.current?.select();
    try {
      document.execCommand('copy');
    } catch {
      // The text stays selected for the person to copy.
    }
  };
  return (
    <li>
      <p>
        {r.changement.table} · {r.erreur}
      </p>
      <textarea ref={zone} readOnly rows={3} className="talmeo-champ" value={JSON.stringify(r.changement, null, 1)} aria-label="Valeurs du changement refusé" />
      <button type="button" className="talmeo-bouton talmeo-bouton-petit" onClick={copier}>
        Copier
      </button>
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
