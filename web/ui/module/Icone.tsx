// Interface icon: the SVG file of that name in the icons folder, or a small
// text glyph while the file cannot be shown.

import { useState } from 'react';

const GLYPHES: Record<string, string> = {
  calendrier: '📅',
  fermer: '✕',
  formation: '🎓',
  modifier: '✎',
  'bouton-plus': '+',
};

export function Icone({ nom }: { nom: string }) {
  const [absente, setAbsente] = useState(false);
  if (absente) {
    return (
      <span className="talmeo-icone talmeo-icone-texte" aria-hidden="true">
        {GLYPHES[nom] ?? '•'}
      </span>
    );
  }
  return <img className="talmeo-icone" src={`./icones/${nom}.svg`} alt="" aria-hidden="true" onError={() => setAbsente(true)} />;
}
