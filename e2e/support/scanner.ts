/**
 * Types a code as a hand scanner does: key positions 2 ms apart by their own
 * timestamps, then Enter. The scanner sends the positions of its own layout
 * (US unless told), and each key's `key` is what the PC's layout (`poste`)
 * and Caps Lock make of it, as a browser on that PC reports it. GS goes as
 * Ctrl+] (the "$" key of AZERTY). The timestamps are given to Chromium as
 * the keys' hardware times, so a page busy drawing between two keys (as under
 * a loaded test machine) still sees the burst a scanner makes.
 */
import type { Page } from 'playwright-core';
import { caractereSurPoste, positionDe } from '../../web/ui/commun/detecteurScan';
import type { DispositionLecteur } from '../../web/preferences/lecteur';

export interface OptionsScanner {
  ecartMs?: number;
  lecteur?: DispositionLecteur;
  poste?: DispositionLecteur;
  verrMaj?: boolean;
  /** Keys sent after the code (the scanner's suffix). */
  fin?: readonly ('Enter' | 'Tab')[];
}

const MAJ = 8;
const CTRL = 2;

export async function scanner(page: Page, code: string, options: OptionsScanner | number = {}): Promise<void> {
  const o = typeof options === 'number' ? { ecartMs: options } : options;
  const { ecartMs = 2, lecteur = 'qwerty-us', poste = 'qwerty-us', verrMaj = false, fin = ['Enter'] } = o;
  const cdp = await page.context().newCDPSession(page);
  try {
    let t = Date.now() / 1000;
    const touche = async (key: string, codeTouche: string, modifiers: number, text: string, vk: number) => {
      const base = { key, code: codeTouche, modifiers, windowsVirtualKeyCode: vk, timestamp: t };
      await cdp.send('Input.dispatchKeyEvent', { type: text ? 'keyDown' : 'rawKeyDown', ...base, text, unmodifiedText: text });
      await cdp.send('Input.dispatchKeyEvent', { type: 'keyUp', ...base, timestamp: t + 0.001 });
      t += ecartMs / 1000;
    };
    for (const c of code) {
      if (c === '\u001d') {
        await touche(poste === 'azerty-fr' ? '$' : ']', 'BracketRight', CTRL, '', 221);
        continue;
      }
      const p = positionDe(c, lecteur);
      if (!p) throw new Error(`Aucune touche pour « ${c} »`);
      const cle = caractereSurPoste(p.code, p.maj, poste, verrMaj);
      const vk = /^Key[A-Z]$/.test(p.code) ? p.code.charCodeAt(3) : /^Digit\d$/.test(p.code) ? p.code.charCodeAt(5) : 0;
      await touche(cle, p.code, p.maj ? MAJ : 0, cle, vk);
    }
    for (const f of fin) await touche(f, f, 0, f === 'Enter' ? '\r' : '', f === 'Enter' ? 13 : 9);
  } finally {
    await cdp.detach();
  }
}
