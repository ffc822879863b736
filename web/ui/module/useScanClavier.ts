// Listens for hand scanners anywhere in the page: a burst of keys ending
// with Enter (see DetecteurScan). What the scanner typed into a focused text
// field is taken back out of it, and its Enter never submits a form.

import { useEffect, useRef } from 'react';
import { DetecteurScan } from '../commun/detecteurScan';

type Saisie = HTMLInputElement | HTMLTextAreaElement;

function estSaisie(e: EventTarget | null): e is Saisie {
  return e instanceof HTMLInputElement || e instanceof HTMLTextAreaElement;
}

/** Sets a field's value so that React sees the change as typed. */
function remettreValeur(champ: Saisie, valeur: string): void {
  const proto = champ instanceof HTMLTextAreaElement ? HTMLTextAreaElement.prototype : HTMLInputElement.prototype;
  Object.getOwnPropertyDescriptor(proto, 'value')?.set?.call(champ, valeur);
  champ.dispatchEvent(new Event('input', { bubbles: true }));
}

export function useScanClavier(actif: boolean, surScan: (texte: string) => void): void {
  const rappel = useRef(surScan);
  rappel.current = surScan;

  useEffect(() => {
    if (!actif) return;
    const detecteur = new DetecteurScan();
    // The focused field and its value before the burst began.
    let avant: { champ: Saisie; valeur: string } | null = null;
    const surTouche = (e: KeyboardEvent) => {
      if (e.ctrlKey || e.metaKey || e.isComposing) {
        detecteur.oublier();
        return;
      }
      const t = e.timeStamp || performance.now();
      if (e.key !== 'Enter' && !detecteur.enRafale(t)) avant = estSaisie(e.target) ? { champ: e.target, valeur: e.target.value } : null;
      const issue = detecteur.touche(e.key, t);
      if (issue.type !== 'scan') return;
      e.preventDefault();
      e.stopPropagation();
      if (avant && avant.champ.value !== avant.valeur) remettreValeur(avant.champ, avant.valeur);
      avant = null;
      rappel.current(issue.texte);
    };
    window.addEventListener('keydown', surTouche, true);
    return () => window.removeEventListener('keydown', surTouche, true);
  }, [actif]);
}
