// Pieces both list layouts (table and phone rows) are drawn with.

/**
 * The empty row that stands for the rows a virtual list does not draw, above
 * or below the visible ones, so the scroll bar keeps the whole list's height.
 */
export function LigneEspaceur({ hauteur, colonnes }: { hauteur: number; colonnes: number }) {
  if (hauteur <= 0) return null;
  return (
    <tr aria-hidden="true" className="talmeo-espaceur">
      <td colSpan={colonnes} style={{ height: hauteur, padding: 0, border: 0 }} />
    </tr>
  );
}

/** The row's selection box, named after the row's first column. */
export function CaseLigne({ libelle, cochee, onCocher }: { libelle: string; cochee: boolean; onCocher(): void }) {
  return (
    <td className="talmeo-col-case">
      <input type="checkbox" aria-label={`Sélectionner ${libelle}`} checked={cochee} onChange={onCocher} />
    </td>
  );
}
