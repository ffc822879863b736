// The values of a change the person may need to type again: selectable text and a "Copier"
// button (a phone's plain-HTTP page has no clipboard API: the text is selected and copied
// with the older command, and stays selected when that fails).

import { useRef } from 'react';

interface Proprietes {
  valeurs: unknown;
  libelle: string;
}

export function ValeursACopier({ valeurs, libelle }: Proprietes) {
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
    <>
      <textarea ref={zone} readOnly rows={3} className="talmeo-champ" value={JSON.stringify(valeurs, null, 1)} aria-label={libelle} />
      <button type="button" className="talmeo-bouton talmeo-bouton-petit" onClick={copier}>
        Copier
      </button>
    </>
  );
}
