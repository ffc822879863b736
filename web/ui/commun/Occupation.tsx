// The one busy indicator: a turning wheel and a status text. `ZoneOccupation`
// draws it floating over the page while long document work runs.

import { useEffect, useSyncExternalStore } from 'react';
import { createPortal } from 'react-dom';
import { abonnerOccupation, texteOccupation } from './etatOccupation';

export function Occupation({ texte, className }: { texte: string; className?: string }) {
  return (
    <p className={`talmeo-occupation${className ? ` ${className}` : ''}`} role="status" aria-live="polite">
      <span className="talmeo-roue" aria-hidden="true" />
      {texte}
    </p>
  );
}

export function ZoneOccupation() {
  const texte = useSyncExternalStore(abonnerOccupation, texteOccupation, texteOccupation);
  const occupe = texte !== null;
  useEffect(() => {
    if (!occupe) return;
    document.body.setAttribute('aria-busy', 'true');
    return () => document.body.removeAttribute('aria-busy');
  }, [occupe]);
  return texte === null ? null : createPortal(<Occupation texte={texte} className="talmeo-doc-occupe" />, document.body);
}
