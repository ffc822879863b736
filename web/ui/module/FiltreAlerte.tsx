// Bar shown above the list while it keeps only the records of one dashboard
// alert, with the button that lifts that filter.

import { LIBELLES_ALERTE, type GenreAlerte } from '../../engine';

interface Props {
  genre: GenreAlerte;
  onRetirer(): void;
}

export function FiltreAlerte({ genre, onRetirer }: Props) {
  return (
    <div className="talmeo-filtre-alerte" role="status">
      <span>
        Filtre du tableau de bord : <strong>{LIBELLES_ALERTE[genre]}</strong>
      </span>
      <button type="button" className="talmeo-bouton-compact talmeo-bouton-petit" onClick={onRetirer}>
        Retirer le filtre
      </button>
    </div>
  );
}
