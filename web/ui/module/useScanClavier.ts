// Listens for hand scanners anywhere in the page: a burst of keys ending
// with Enter or Tab (see DetecteurScan), read from the key positions with the
// scanner's layout set on this device. What the scanner typed into a focused
// text field is taken back out of it; its Enter (and an Enter following it
// at once, as CR+LF) never submits a form, its Tab never moves the focus.

import { useEffect, useRef } from 'react';
import { DetecteurScan, type ToucheLue } from '../commun/detecteurScan';
import { lireDispositionLecteur } from '../../preferences/lecteur';

type Saisie = HTMLInputElement | HTMLTextAreaElement;

/** A burst read as a scan, with what is needed to say why it does not read. */
export interface ScanClavier {
  texte: string;
  touches: ToucheLue[];
  verrMaj: boolean;
}

function estSaisie(e: EventTarget | null): e is Saisie {
  return e instanceof HTMLInputElement || e instanceof HTMLTextAreaElement;
}

/** Sets a field's value so that React sees the change as typed. */
function remettreValeur(champ: Saisie, valeur: string): void {
  const proto = champ instanceof HTMLTextAreaElement ? HTMLTextAreaElement.prototype : HTMLInputElement.prototype;
  Object.getOwnPropertyDescriptor(proto, 'value')?.set?.call(champ, valeur);
  champ.dispatchEvent(new Event('input', { bubbles: true }));
}

export function useScanClavier(actif: boolean, surScan: (scan: ScanClavier) => void): void {
  const rappel = useRef(surScan);
  rappel.current = surScan;

  useEffect(() => {
    if (!actif) return;
    const detecteur = new DetecteurScan(lireDispositionLecteur());
    // The focused field and its value before the burst began.
    let avant: { champ: Saisie; valeur: string } | null = null;
    const surTouche = (e: KeyboardEvent) => {
      if (e.metaKey || e.isComposing) {
        detecteur.oublier();
        return;
      }
      const t = e.timeStamp || performance.now();
      const enRafale = detecteur.enRafale(t);
      const fin = e.key === 'Enter' || e.key === 'Tab';
      if (!fin && !enRafale) avant = estSaisie(e.target) ? { champ: e.target, valeur: e.target.value } : null;
      const issue = detecteur.touche({
        cle: e.key,
        code: e.code,
        maj: e.shiftKey,
        ctrl: e.ctrlKey,
        alt: e.altKey,
        verrMaj: e.getModifierState?.('CapsLock') === true,
        t,
      });
      // Keys with Ctrl or Alt inside a burst are the scanner's separators: the page never acts on them.
      if (enRafale && (e.ctrlKey || e.altKey)) e.preventDefault();
      if (issue.type === 'finScan') {
        e.preventDefault();
        e.stopPropagation();
        return;
      }
      if (issue.type !== 'scan') return;
      e.preventDefault();
      e.stopPropagation();
      if (avant && avant.champ.value !== avant.valeur) remettreValeur(avant.champ, avant.valeur);
      avant = null;
      rappel.current({ texte: issue.texte, touches: issue.touches, verrMaj: issue.verrMaj });
    };
    window.addEventListener('keydown', surTouche, true);
    return () => window.removeEventListener('keydown', surTouche, true);
  }, [actif]);
}
