// The one modal dialog: a named dialog over a dimmed backdrop. While open it
// takes the back request (the "Retour" buttons, the back gesture, Escape)
// through the back registry and closes on it, as on a press on the backdrop —
// never while `occupe` (the work it started is still running: the request is
// then taken and nothing closes). Keyboard focus moves into it when it opens,
// unless a field inside already took it, and goes back where it was after.

import { useEffect, useRef, type ReactNode, type Ref } from 'react';
import { useRetour, type RangRetour } from '../navigation/retour';

interface Props {
  nom: string;
  /** Added to the dialog's own class. */
  className?: string;
  /** The dialog box's class in place of "talmeo-dialogue" (a dialog with its own look). */
  classeBoite?: string;
  /** The backdrop's class in place of "talmeo-voile". */
  classeVoile?: string;
  /** What closing does; without it the dialog only closes through its own buttons. */
  onFermer?: () => void;
  /** Work in progress: nothing closes the dialog. */
  occupe?: boolean;
  /** The rank it takes back requests at (a dialog over the screen by default). */
  rang?: RangRetour;
  refBoite?: Ref<HTMLDivElement>;
  children: ReactNode;
}

export function Dialogue({ nom, className, classeBoite = 'talmeo-dialogue', classeVoile = 'talmeo-voile', onFermer, occupe = false, rang = 'dialogue', refBoite, children }: Props) {
  const boite = useRef<HTMLDivElement | null>(null);
  const fermer = () => {
    if (!occupe) onFermer?.();
  };
  useRetour(
    rang,
    onFermer
      ? () => {
          fermer();
          return true;
        }
      : null,
  );

  useEffect(() => {
    const avant = document.activeElement instanceof HTMLElement ? document.activeElement : null;
    const el = boite.current;
    if (el && !el.contains(document.activeElement)) el.focus();
    return () => {
      if (avant?.isConnected) avant.focus();
    };
  }, []);

  const poser = (el: HTMLDivElement | null) => {
    boite.current = el;
    if (typeof refBoite === 'function') refBoite(el);
    else if (refBoite) refBoite.current = el;
  };

  return (
    <div
      className={classeVoile}
      onMouseDown={(e) => {
        if (e.target === e.currentTarget) fermer();
      }}
    >
      <div
        ref={poser}
        className={`${classeBoite}${className ? ` ${className}` : ''}`}
        role="dialog"
        aria-modal="true"
        aria-label={nom}
        aria-busy={occupe || undefined}
        tabIndex={-1}
      >
        {children}
      </div>
    </div>
  );
}
