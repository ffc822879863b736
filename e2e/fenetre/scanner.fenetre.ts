// A hand scanner in the real desktop window, with Caps Lock on: xdotool
// presses the key positions a US-layout scanner sends (Shift with each
// capital, GS as Ctrl+]), and Caps Lock turns WebKitGTK's `key` of every
// letter to lower case, as on a counter PC where it was left on. The scan
// into the stock opens "Nouveau lot" filled from the code, the lot read in
// capitals and the expiry after the GS.
// (The French layout itself is tested in Chromium: this Xvfb ignores keymap
// changes, setxkbmap and xmodmap alike.)

import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { execFileSync } from 'node:child_process';
import { DELAI_ECRAN, DELAI_TRAVAIL } from '../support/delais';
import { attendre, creerProprietaire, ouvrirFenetre, type Fenetre } from './outils';

/** The xdotool key names of a US scanner's burst: digits and letters as they are, GS as Ctrl+]. */
function touchesScanner(code: string): string[] {
  return [...code].map((c) => (c === '\u001d' ? 'ctrl+bracketright' : c));
}

describe('un lecteur de codes-barres avec Verr. Maj activé, dans la fenêtre réelle', () => {
  let fenetre: Fenetre;
  const xdotool = (...args: string[]) => execFileSync('xdotool', args, { encoding: 'utf8', timeout: 30_000 });

  let verrMaj = false;
  beforeAll(async () => {
    fenetre = await ouvrirFenetre('talmeo-scanner-');
  });
  afterAll(async () => {
    if (verrMaj) xdotool('key', 'Caps_Lock');
    await fenetre?.fermer();
  });

  it('un scan dans le stock ouvre « Nouveau lot » avec le code, le lot et la péremption lus', async () => {
    const { session } = fenetre;
    await creerProprietaire(fenetre);
    await fenetre.cliquer('button', 'Charger des exemples (5 modules)');
    await fenetre.cliquer('button', 'Stock médicaments, lots et péremptions', true);
    await attendre(async () => (await session.executer<string | null>("return document.querySelector('.talmeo-compte')?.textContent ?? null")) === '3 éléments (exemples)', 'liste du stock', DELAI_TRAVAIL);
    // What WebKitGTK reports of the letters, to show that Caps Lock is really on.
    await session.executer("window.__lettres = ''; addEventListener('keydown', (e) => { if (/^Key/.test(e.code)) window.__lettres += e.key; }, true); return 1");
    // The keys go to the window under the pointer (no window manager on the test display).
    const fenetres = xdotool('search', '--onlyvisible', '--name', 'TALMEO').trim().split('\n').filter(Boolean);
    expect(fenetres.length).toBeGreaterThan(0);
    const id = fenetres[fenetres.length - 1];
    xdotool('mousemove', '--window', id, '300', '10');
    xdotool('windowfocus', '--sync', id);
    xdotool('key', 'Caps_Lock');
    verrMaj = true;
    xdotool('key', '--window', id, '--delay', '3', ...touchesScanner('0103400935955838' + '10AB123\u001d17270331'), 'Return');
    const lu = await attendre(
      () =>
        session.executer<Record<string, string> | null>(`
          const v = (c) => document.getElementById('f-' + c)?.value;
          return document.querySelector('.talmeo-formulaire') && v('numero_lot')
            ? { code: v('code_produit'), lot: v('numero_lot'), peremption: v('date_peremption') } : null;`),
      'formulaire « Nouveau lot » rempli par le scan',
      DELAI_ECRAN,
    );
    expect(lu).toEqual({ code: '3400935955838', lot: 'AB123', peremption: '31/03/2027' });
    expect(await session.executer<string>('return window.__lettres')).toBe('ab');
    // The code was not left in any field, and no error was shown.
    expect(await session.executer<string | null>("return document.querySelector('.talmeo-avis-erreur')?.textContent ?? null")).toBeNull();
  });
});
