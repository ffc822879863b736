// Modal dialog of the workspace: a named dialog over a dimmed backdrop; a
// press on the backdrop closes it when a closing action is given.

import type { ReactNode } from 'react';

interface Props {
  nom: string;
  className?: string;
  onFermer?: () => void;
  children: ReactNode;
}

export function Dialogue({ nom, className, onFermer, children }: Props) {
  return (
    <div
      className="talmeo-voile"
      onMouseDown={(e) => {
        if (e.target === e.currentTarget) onFermer?.();
      }}
    >
      <div className={`talmeo-dialogue${className ? ` ${className}` : ''}`} role="dialog" aria-modal="true" aria-label={nom}>
        {children}
      </div>
    </div>
  );
}
