// Follows the window: the phone layout flag (re-evaluated at the first frame,
// on resizes and orientation changes) and the on-screen keyboard class.

import { useEffect, useState } from 'react';
import { appliquerTelephone } from '../navigation/telephone';
import { CLASSE_CLAVIER, clavierOuvert } from './clavier';

export function useTelephone(): boolean {
  const [telephone, setTelephone] = useState(() => appliquerTelephone());
  useEffect(() => {
    const evaluer = () => setTelephone(appliquerTelephone());
    const image = window.requestAnimationFrame(evaluer);
    window.addEventListener('resize', evaluer);
    window.addEventListener('orientationchange', evaluer);
    return () => {
      window.cancelAnimationFrame(image);
      window.removeEventListener('resize', evaluer);
      window.removeEventListener('orientationchange', evaluer);
    };
  }, []);
  return telephone;
}

export function useSuiviClavier(): void {
  useEffect(() => {
    const racine = document.documentElement;
    const evaluer = (element: Element | null) => {
      const ouvert = clavierOuvert({
        largeurFenetre: window.innerWidth,
        hauteurFenetre: window.innerHeight,
        hauteurVisible: window.visualViewport?.height ?? null,
        elementFocalise: element,
      });
      racine.classList.toggle(CLASSE_CLAVIER, ouvert);
    };
    let attente = 0;
    const surFocus = (e: FocusEvent) => evaluer(e.target instanceof Element ? e.target : document.activeElement);
    const surSortie = () => {
      window.clearTimeout(attente);
      attente = window.setTimeout(() => evaluer(document.activeElement), 40);
    };
    const surRedimension = () => evaluer(document.activeElement);
    const vue = window.visualViewport;
    document.addEventListener('focusin', surFocus);
    document.addEventListener('focusout', surSortie);
    vue?.addEventListener('resize', surRedimension);
    window.addEventListener('resize', surRedimension);
    return () => {
      window.clearTimeout(attente);
      document.removeEventListener('focusin', surFocus);
      document.removeEventListener('focusout', surSortie);
      vue?.removeEventListener('resize', surRedimension);
      window.removeEventListener('resize', surRedimension);
      racine.classList.remove(CLASSE_CLAVIER);
    };
  }, []);
}
