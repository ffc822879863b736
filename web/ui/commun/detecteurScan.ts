// Tells a hand scanner from a person typing, and reads what the scanner
// typed. A scanner is a keyboard: it types what it read as a burst of
// keystrokes a few milliseconds apart, ending with Enter (or Tab); a person
// types several times slower. It sends key positions as the keyboard layout
// it is set to would (US by default), and the PC's own layout (French on our
// counters) turns them into other characters: `KeyboardEvent.key` of a US
// scanner's "1" on an AZERTY PC is "&", and Caps Lock changes the letters'
// case. The burst is therefore read from the key positions
// (`KeyboardEvent.code`) and Shift, translated with the scanner's layout, so
// that the result is the same whatever the PC's layout and Caps Lock.
//
// The GS separator of GS1 codes comes as Ctrl+] (the key that reads "$" on
// AZERTY), as Alt+0029 on the numeric pad, or as a key of its own.
// The detector only sees keys and their times, so it is tested without a page.

import type { DispositionLecteur } from '../../preferences/lecteur';

/** Longest gap between two keys of one burst (scanners: 1–20 ms; fast typists: 60 ms and more). */
export const ECART_SCAN_MS = 35;
/** Fewest characters of a scan: an EAN-13 has 13 (an EAN-8 8), shorter bursts are key repeats or chords. */
export const LONGUEUR_SCAN_MIN = 8;
/** Longest burst kept: beyond it the keys are not a box's code. */
const LONGUEUR_SCAN_MAX = 200;
/** An Enter (or the LF of CR+LF) this soon after a scan belongs to the scan: it never reaches a form. */
export const DELAI_FIN_SCAN_MS = 50;

const GS = '\u001d';

type Paire = readonly [sansMaj: string, avecMaj: string];

const LETTRES = 'abcdefghijklmnopqrstuvwxyz';

function table(propres: Record<string, Paire>): Readonly<Record<string, Paire>> {
  const t: Record<string, Paire> = {};
  for (const l of LETTRES) t[`Key${l.toUpperCase()}`] = [l, l.toUpperCase()];
  for (let i = 0; i <= 9; i += 1) t[`Numpad${i}`] = [String(i), String(i)];
  Object.assign(t, {
    NumpadDecimal: ['.', '.'],
    NumpadAdd: ['+', '+'],
    NumpadSubtract: ['-', '-'],
    NumpadMultiply: ['*', '*'],
    NumpadDivide: ['/', '/'],
    Space: [' ', ' '],
  });
  return Object.assign(t, propres);
}

/** Characters of each key position, without and with Shift, per layout. */
const CARACTERES: Readonly<Record<DispositionLecteur, Readonly<Record<string, Paire>>>> = {
  'qwerty-us': table({
    Digit1: ['1', '!'],
    Digit2: ['2', '@'],
    Digit3: ['3', '#'],
    Digit4: ['4', '$'],
    Digit5: ['5', '%'],
    Digit6: ['6', '^'],
    Digit7: ['7', '&'],
    Digit8: ['8', '*'],
    Digit9: ['9', '('],
    Digit0: ['0', ')'],
    Minus: ['-', '_'],
    Equal: ['=', '+'],
    BracketLeft: ['[', '{'],
    BracketRight: [']', '}'],
    Backslash: ['\\', '|'],
    Semicolon: [';', ':'],
    Quote: ["'", '"'],
    Backquote: ['`', '~'],
    Comma: [',', '<'],
    Period: ['.', '>'],
    Slash: ['/', '?'],
  }),
  'azerty-fr': table({
    Digit1: ['&', '1'],
    Digit2: ['é', '2'],
    Digit3: ['"', '3'],
    Digit4: ["'", '4'],
    Digit5: ['(', '5'],
    Digit6: ['-', '6'],
    Digit7: ['è', '7'],
    Digit8: ['_', '8'],
    Digit9: ['ç', '9'],
    Digit0: ['à', '0'],
    Minus: [')', '°'],
    Equal: ['=', '+'],
    KeyQ: ['a', 'A'],
    KeyW: ['z', 'Z'],
    KeyA: ['q', 'Q'],
    KeyZ: ['w', 'W'],
    Semicolon: ['m', 'M'],
    KeyM: [',', '?'],
    Comma: [';', '.'],
    Period: [':', '/'],
    Slash: ['!', '§'],
    Quote: ['ù', '%'],
    Backslash: ['*', 'µ'],
    BracketRight: ['$', '£'],
    IntlBackslash: ['<', '>'],
  }),
};

/** One key of a burst: a position with its Shift state (`cle`: what the PC's layout made of it), or GS. */
export type ToucheLue = { code: string; maj: boolean; cle: string } | { gs: true };

/** What the page's keydown event says of a key. */
export interface EvenementTouche {
  /** `KeyboardEvent.key`: what the PC's layout made of the key. */
  cle: string;
  /** `KeyboardEvent.code`: the key's position ("" when the browser does not say). */
  code: string;
  maj?: boolean;
  ctrl?: boolean;
  alt?: boolean;
  /** Caps Lock on (`getModifierState('CapsLock')`). */
  verrMaj?: boolean;
  /** Time in milliseconds. */
  t: number;
}

export type IssueTouche =
  /** The key is part of ordinary typing or of a burst still going on. */
  | { type: 'touche' }
  /** Enter or Tab closed a burst: `texte` is what the scanner typed, read with its layout. */
  | { type: 'scan'; texte: string; longueur: number; touches: ToucheLue[]; verrMaj: boolean }
  /** The Enter (or second Enter) following a scan: to be swallowed. */
  | { type: 'finScan' };

/**
 * The text of a burst's keys, read with a scanner layout. `inverserMaj`
 * reads it as if Shift had been the other way (a scanner that follows Caps
 * Lock). A key the layout does not know gives what the PC made of it.
 */
export function traduireTouches(touches: readonly ToucheLue[], disposition: DispositionLecteur, inverserMaj = false): string {
  const carte = CARACTERES[disposition];
  let texte = '';
  for (const t of touches) {
    if ('gs' in t) {
      texte += GS;
      continue;
    }
    const paire = carte[t.code];
    texte += paire ? paire[t.maj !== inverserMaj ? 1 : 0] : t.cle;
  }
  return texte;
}

/**
 * The key position and Shift state that type a character on a layout (what
 * a scanner set to that layout sends), or null when no key types it.
 */
export function positionDe(caractere: string, disposition: DispositionLecteur): { code: string; maj: boolean } | null {
  for (const [code, [sans, avec]] of Object.entries(CARACTERES[disposition])) {
    if (code.startsWith('Numpad')) continue;
    if (sans === caractere) return { code, maj: false };
    if (avec === caractere) return { code, maj: true };
  }
  return null;
}

/** What a PC's layout makes of a key position, with Caps Lock (letters only) on or off. */
export function caractereSurPoste(code: string, maj: boolean, disposition: DispositionLecteur, verrMaj = false): string {
  const paire = CARACTERES[disposition][code];
  if (!paire) return '';
  const lettre = /^[a-z]$/i.test(paire[0]);
  return paire[maj !== (verrMaj && lettre) ? 1 : 0];
}

const MODIFICATEURS = new Set(['Shift', 'Control', 'Alt', 'AltGraph', 'CapsLock', 'Meta', 'NumLock']);
const FINS = new Set(['Enter', 'Tab']);

export class DetecteurScan {
  private touches: ToucheLue[] = [];
  private dernier = -Infinity;
  private rafale = true;
  private verrMaj = false;
  /** Digits typed on the numeric pad with Alt held (a character by its code, as Alt+0029). */
  private codeAlt = '';
  /** End of the window in which an Enter still belongs to the scan just read. */
  private finScan = -Infinity;

  constructor(
    private readonly disposition: DispositionLecteur = 'qwerty-us',
    private readonly ecartMs = ECART_SCAN_MS,
    private readonly longueurMin = LONGUEUR_SCAN_MIN,
  ) {}

  /** Whether the keys since the last pause still form a burst (the key at `t` would extend it). */
  enRafale(t: number): boolean {
    return (this.touches.length > 0 || this.codeAlt !== '') && this.rafale && t - this.dernier <= this.ecartMs;
  }

  /** Number of keys of the burst going on (0 after a pause). */
  get longueur(): number {
    return this.touches.length;
  }

  /** One keydown. */
  touche(e: EvenementTouche): IssueTouche {
    const { cle, code, t } = e;
    if (FINS.has(cle) || code === 'NumpadEnter') {
      if (t <= this.finScan && !e.ctrl && !e.alt) {
        this.finScan = -Infinity;
        return { type: 'finScan' };
      }
      this.vider(t);
      const suite = t - this.dernier <= this.ecartMs;
      const scan = suite && this.rafale && this.touches.length >= this.longueurMin;
      const touches = this.touches;
      const verrMaj = this.verrMaj || e.verrMaj === true;
      this.oublier();
      if (!scan) return { type: 'touche' };
      this.finScan = t + DELAI_FIN_SCAN_MS;
      return { type: 'scan', texte: traduireTouches(touches, this.disposition), longueur: touches.length, touches, verrMaj };
    }
    if (MODIFICATEURS.has(cle)) return { type: 'touche' };
    // Alt+0029: digits of the numeric pad while Alt is held.
    if (e.alt && !e.ctrl && /^Numpad\d$/.test(code)) {
      this.demarrer(t);
      this.codeAlt += code.slice(6);
      this.noter(e);
      return { type: 'touche' };
    }
    this.vider(t);
    let lue: ToucheLue | null;
    if (e.ctrl) {
      // Ctrl+] (Ctrl+$ on AZERTY, the same key) is GS; any other shortcut ends the burst.
      lue = code === 'BracketRight' || cle === ']' || cle === '$' || cle === GS ? { gs: true } : null;
    } else if (cle === 'GroupSeparator' || cle === GS) {
      lue = { gs: true };
    } else if (code in CARACTERES[this.disposition] || cle.length === 1) {
      lue = { code, maj: e.maj === true, cle };
    } else {
      lue = null;
    }
    if (lue === null) {
      this.oublier();
      return { type: 'touche' };
    }
    this.demarrer(t);
    if (this.touches.length >= LONGUEUR_SCAN_MAX) this.rafale = false;
    else this.touches.push(lue);
    this.noter(e);
    return { type: 'touche' };
  }

  /** Forgets the keys seen so far (focus change, another key). */
  oublier(): void {
    this.touches = [];
    this.dernier = -Infinity;
    this.rafale = true;
    this.verrMaj = false;
    this.codeAlt = '';
  }

  /** A key after a pause starts a new burst. */
  private demarrer(t: number): void {
    if (t - this.dernier > this.ecartMs) {
      this.touches = [];
      this.rafale = true;
      this.verrMaj = false;
      this.codeAlt = '';
    }
  }

  private noter(e: EvenementTouche): void {
    this.dernier = e.t;
    if (e.verrMaj) this.verrMaj = true;
  }

  /** Ends a character typed by its code with Alt (Alt released: the next key comes without it). */
  private vider(t: number): void {
    if (this.codeAlt === '') return;
    const n = Number(this.codeAlt);
    this.codeAlt = '';
    if (t - this.dernier > this.ecartMs) return;
    if (n === 29) this.touches.push({ gs: true });
    else if (n >= 32 && n <= 126) this.touches.push({ code: '', maj: false, cle: String.fromCharCode(n) });
  }
}
