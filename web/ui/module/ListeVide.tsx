// What the list area shows instead of a table: loading, no record yet, or no
// record matching the search and filters. Null when there are records to list.

interface Props {
  chargement: boolean;
  /** Only the newest records are listed; the rest of the table is being read. */
  partielle?: boolean;
  nombreFiches: number;
  nombreListees: number;
  nomModule: string;
  peutEcrire: boolean;
  onCreer(): void;
  onEffacerFiltres(): void;
}

export function ListeVide(p: Props) {
  // While only the newest records are read, none matching says nothing about the others.
  if ((p.chargement && p.nombreFiches === 0) || (p.partielle && p.nombreListees === 0)) return <p className="talmeo-vide">Chargement des données locales...</p>;
  if (p.nombreFiches === 0) {
    return (
      <div className="talmeo-vide">
        <p>{`Aucun élément enregistré dans ${p.nomModule}.`}</p>
        {p.peutEcrire && (
          <button type="button" className="talmeo-bouton-compact talmeo-bouton-primaire" onClick={p.onCreer}>
            Créer le premier élément
          </button>
        )}
      </div>
    );
  }
  if (p.nombreListees === 0) {
    return (
      <div className="talmeo-vide">
        <p>Aucun résultat ne correspond à votre recherche ou à vos filtres.</p>
        <button type="button" className="talmeo-bouton-compact" onClick={p.onEffacerFiltres}>
          Effacer les filtres
        </button>
      </div>
    );
  }
  return null;
}
