// The one error paragraph of the screens: read out at once (role "alert"),
// nothing drawn while there is no error. The form's dialogs use the smaller
// inline style.

export function AvisErreur({ texte, enLigne = false }: { texte: string | null | undefined; enLigne?: boolean }) {
  if (!texte) return null;
  return (
    <p className={enLigne ? 'talmeo-error' : 'talmeo-avis talmeo-avis-erreur'} role="alert">
      {texte}
    </p>
  );
}
