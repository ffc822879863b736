// The empty row that stands for the rows a virtual list does not draw, above
// or below the visible ones, so the scroll bar keeps the whole list's height.

export function LigneEspaceur({ hauteur, colonnes }: { hauteur: number; colonnes: number }) {
  if (hauteur <= 0) return null;
  return (
    <tr aria-hidden="true" className="talmeo-espaceur">
      <td colSpan={colonnes} style={{ height: hauteur, padding: 0, border: 0 }} />
    </tr>
  );
}
