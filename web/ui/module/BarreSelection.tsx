// Shown while listed records are ticked: group delete and PDF export of the selection.

import type { Fiche } from '../../engine';

interface Props {
  cochees: readonly Fiche[];
  peutSupprimer: boolean;
  onSupprimer(): void;
  onExporter(): void;
}

export function BarreSelection({ cochees, peutSupprimer, onSupprimer, onExporter }: Props) {
  if (cochees.length === 0) return null;
  return (
    <div className="talmeo-barre-selection">
      {peutSupprimer && (
        <button type="button" className="talmeo-bouton-compact talmeo-bouton-danger" onClick={onSupprimer}>
          {`Supprimer (${cochees.length})`}
        </button>
      )}
      <button type="button" className="talmeo-bouton-compact" onClick={onExporter}>
        Exporter PDF sélection
      </button>
    </div>
  );
}
