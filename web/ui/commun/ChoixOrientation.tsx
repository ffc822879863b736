// Orientation chooser of a document type: "Portrait" / "Paysage", with the
// recommended orientation unless compact.

import { nomOrientation, orientationRecommandee, type Orientation, type TypeDocument } from '../../documents/orientations';

interface Props {
  type: TypeDocument;
  valeur: Orientation;
  compact?: boolean;
  onChoisir(o: Orientation): void;
}

export function ChoixOrientation({ type, valeur, compact, onChoisir }: Props) {
  return (
    <div className="talmeo-orientation" role="radiogroup" aria-label="Orientation du document A4 (impression et PDF)">
      <span>Orientation :</span>
      {(['portrait', 'landscape'] as const).map((o) => (
        <button
          key={o}
          type="button"
          role="radio"
          aria-checked={valeur === o}
          className={`talmeo-bouton-compact talmeo-bouton-petit${valeur === o ? ' talmeo-actif' : ''}`}
          onClick={() => onChoisir(o)}
        >
          {nomOrientation(o)}
        </button>
      ))}
      {!compact && <span className="talmeo-discret">{`(Recommandé : ${nomOrientation(orientationRecommandee(type))})`}</span>}
    </div>
  );
}
