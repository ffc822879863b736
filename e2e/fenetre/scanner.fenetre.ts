// A hand scanner on a French PC, in the real desktop window: the X display
// is given an AZERTY keymap (setxkbmap fr) and xdotool presses the key
// positions a US-layout scanner sends (so the keys reach WebKitGTK as "&é"'…"
// the way they would on a counter in Brazzaville). The scan into the stock
// opens "Nouveau lot" filled from the code, lot and expiry read right.

import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { execFileSync } from 'node:child_process';
import { DELAI_ECRAN, DELAI_TRAVAIL } from '../support/delais';
import { caractereSurPoste, positionDe } from '../../web/ui/commun/detecteurScan';
import { attendre, creerProprietaire, ouvrirFenetre, type Fenetre } from './outils';

/** X keysym names of the characters an AZERTY keymap gives the keys a US scanner presses. */
const KEYSYMS: Record<string, string> = {
  '&': 'ampersand',
  é: 'eacute',
  '"': 'quotedbl',
  "'": 'apostrophe',
  '(': 'parenleft',
  '-': 'minus',
  è: 'egrave',
  _: 'underscore',
  ç: 'ccedilla',
  à: 'agrave',
  ')': 'parenright',
  '=': 'equal',
};

/** The xdotool key names of a US scanner's burst on an AZERTY display: GS as Ctrl+] ("$" there), then Enter. */
function touchesScanner(code: string): string[] {
  return [...code].map((c) => {
    if (c === '\u001d') return 'ctrl+dollar';
    const p = positionDe(c, 'qwerty-us');
    if (!p) throw new Error(`Aucune touche pour « ${c} »`);
    const sur = caractereSurPoste(p.code, p.maj, 'azerty-fr');
    return KEYSYMS[sur] ?? sur;
  });
}

describe('un lecteur de codes-barres sur un PC français, dans la fenêtre réelle', () => {
  let fenetre: Fenetre;
  const xdotool = (...args: string[]) => execFileSync('xdotool', args, { encoding: 'utf8', timeout: 30_000 });

  beforeAll(async () => {
    execFileSync('setxkbmap', ['fr']);
    fenetre = await ouvrirFenetre('talmeo-scanner-');
  });
  afterAll(async () => {
    await fenetre?.fermer();
    execFileSync('setxkbmap', ['us']);
  });

  it('un scan dans le stock ouvre « Nouveau lot » avec le code, le lot et la péremption lus', async () => {
    const { session } = fenetre;
    await creerProprietaire(fenetre);
    await fenetre.cliquer('button', 'Charger des exemples (5 modules)');
    await fenetre.cliquer('button', 'Stock médicaments, lots et péremptions', true);
    await attendre(async () => (await session.executer<string | null>("return document.querySelector('.talmeo-compte')?.textContent ?? null")) === '3 éléments (exemples)', 'liste du stock', DELAI_TRAVAIL);
    // The keys go to the window under the pointer (no window manager on the test display).
    const fenetres = xdotool('search', '--onlyvisible', '--name', 'TALMEO').trim().split('\n').filter(Boolean);
    expect(fenetres.length).toBeGreaterThan(0);
    const id = fenetres[fenetres.length - 1];
    xdotool('mousemove', '--window', id, '300', '10');
    xdotool('windowfocus', '--sync', id);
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
    // The code was not left in any field, and no error was shown.
    expect(await session.executer<string | null>("return document.querySelector('.talmeo-avis-erreur')?.textContent ?? null")).toBeNull();
  });
});
