// Tells a hand scanner from a person typing. A scanner types what it read as
// a burst of keystrokes a few milliseconds apart, ending with Enter; a person
// types several times slower. The detector only sees keys and their times,
// so it can be tested without a page.

/** Longest gap between two keys of one burst (scanners: 1–20 ms; fast typists: 60 ms and more). */
export const ECART_SCAN_MS = 35;
/** Fewest characters of a scan: an EAN-13 has 13, shorter bursts are key repeats or chords. */
export const LONGUEUR_SCAN_MIN = 8;
/** Longest burst kept: beyond it the keys are not a box's code. */
const LONGUEUR_SCAN_MAX = 200;

export type IssueTouche =
  /** The key is part of ordinary typing or of a burst still going on. */
  | { type: 'touche' }
  /** Enter closed a burst: `texte` is what the scanner typed, `longueur` how many keys it took. */
  | { type: 'scan'; texte: string; longueur: number };

export class DetecteurScan {
  private texte = '';
  private dernier = -Infinity;
  private rafale = true;

  constructor(
    private readonly ecartMs = ECART_SCAN_MS,
    private readonly longueurMin = LONGUEUR_SCAN_MIN,
  ) {}

  /** Whether the keys since the last pause still form a burst (the key at `t` would extend it). */
  enRafale(t: number): boolean {
    return this.texte.length > 0 && this.rafale && t - this.dernier <= this.ecartMs;
  }

  /** Number of characters of the burst going on (0 after a pause). */
  get longueur(): number {
    return this.texte.length;
  }

  /**
   * One key (`KeyboardEvent.key`) pressed at time `t` in milliseconds.
   * Modifier keys alone are ignored; the GS separator may come as the
   * character itself or as the key "GroupSeparator".
   */
  touche(cle: string, t: number): IssueTouche {
    if (cle === 'Shift' || cle === 'Control' || cle === 'Alt' || cle === 'AltGraph' || cle === 'CapsLock') return { type: 'touche' };
    const suite = t - this.dernier <= this.ecartMs;
    if (cle === 'Enter') {
      const scan = suite && this.rafale && this.texte.length >= this.longueurMin;
      const texte = this.texte;
      this.oublier();
      return scan ? { type: 'scan', texte, longueur: texte.length } : { type: 'touche' };
    }
    const caractere = cle === 'GroupSeparator' ? '\u001d' : cle.length === 1 ? cle : null;
    if (caractere === null) {
      this.oublier();
      return { type: 'touche' };
    }
    if (!suite) {
      this.texte = '';
      this.rafale = true;
    }
    if (this.texte.length >= LONGUEUR_SCAN_MAX) this.rafale = false;
    else this.texte += caractere;
    this.dernier = t;
    return { type: 'touche' };
  }

  /** Forgets the keys seen so far (focus change, another key). */
  oublier(): void {
    this.texte = '';
    this.dernier = -Infinity;
    this.rafale = true;
  }
}
