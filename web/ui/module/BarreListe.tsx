// Above the list: the search, the status filter and the add button.

import type { ModuleDefinition } from '../../engine';
import { champStatut } from './liste';

interface Props {
  module: ModuleDefinition;
  recherche: string;
  filtreStatut: string;
  peutEcrire: boolean;
  onRecherche(texte: string): void;
  onFiltreStatut(statut: string): void;
  onAjouter(): void;
}

export function BarreListe(p: Props) {
  const options = champStatut(p.module)?.options ?? [];
  return (
    <div className="talmeo-barre-liste">
      <input
        type="search"
        className="talmeo-saisie-compacte talmeo-recherche"
        placeholder="Rechercher…"
        aria-label={`Rechercher dans ${p.module.nom}`}
        value={p.recherche}
        onChange={(e) => p.onRecherche(e.target.value)}
      />
      {options.length > 0 && (
        <select className="talmeo-saisie-compacte talmeo-filtre" aria-label="Filtrer par statut" value={p.filtreStatut} onChange={(e) => p.onFiltreStatut(e.target.value)}>
          <option value="TOUS">Tous</option>
          {options.map((o) => (
            <option key={o} value={o}>
              {o}
            </option>
          ))}
        </select>
      )}
      {p.peutEcrire && (
        <button type="button" className="talmeo-bouton-compact talmeo-bouton-primaire talmeo-bouton-ajout" aria-label={`Ajouter ${p.module.objetCentral}`} onClick={p.onAjouter}>
          +
        </button>
      )}
    </div>
  );
}
