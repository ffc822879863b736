// A hidden file picker, opened by a button of the screen. The chosen file is
// handed over and the picker forgets it, so the same file can be chosen again.

import type { Ref } from 'react';

interface Proprietes {
  selecteur: Ref<HTMLInputElement>;
  accepte: string;
  libelle: string;
  surFichier(fichier: File): void;
}

export function SelecteurFichier({ selecteur, accepte, libelle, surFichier }: Proprietes) {
  return (
    <input
      ref={selecteur}
      type="file"
      accept={accepte}
      hidden
      aria-label={libelle}
      onChange={(e) => {
        const fichier = e.target.files?.[0];
        e.target.value = '';
        if (fichier) surFichier(fichier);
      }}
    />
  );
}
