// The one interface icon: the SVG of that name from the icons folder, drawn at
// the given size (the surrounding control's style may size it), or a small
// text glyph when the file cannot be shown.

import { useState } from 'react';
import type { NomIcone } from '../../engine/icones';

const GLYPHES: Partial<Record<NomIcone, string>> = {
  calendrier: '📅',
  fermer: '✕',
  formation: '🎓',
  modifier: '✎',
  'bouton-plus': '+',
};

export function Icone({ nom, taille = 16 }: { nom: NomIcone; taille?: 16 | 18 | 20 | 22 | 24 }) {
  const [absente, setAbsente] = useState(false);
  if (absente) {
    return (
      <span className="talmeo-icone talmeo-icone-texte" aria-hidden="true">
        {GLYPHES[nom] ?? '•'}
      </span>
    );
  }
  return (
    <img
      className="talmeo-icone"
      src={`./icones/${nom}.svg`}
      alt=""
      aria-hidden="true"
      width={taille}
      height={taille}
      draggable={false}
      onError={() => setAbsente(true)}
    />
  );
}
