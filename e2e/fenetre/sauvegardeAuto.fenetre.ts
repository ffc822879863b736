import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { inspecterSauvegarde } from '../../web/engine/operationsSauvegarde';
import { CAPTURES_DEMANDEES, dossierCaptures } from '../support/captures';
import { DELAI_TRAVAIL } from '../support/delais';
import { attendre, creerProprietaire, ouvrirFenetre, type Fenetre } from './outils';
import type { SessionFenetre } from './webdriver';

const PHRASE = 'phrase de la pharmacie';
const JOUR_MS = 86_400_000;
const NOM_AUTO = /^xov-sauvegarde-auto-\d{8}-\d{6}\.talmeo\.json$/;
// The planner looks at the clock every 30 s, then the backup itself runs.
const DELAI_PLANIFICATEUR = 30_000 + DELAI_TRAVAIL;

const MESSAGES = "return [...document.querySelectorAll('[role=status],[role=alert]')].map((e) => e.textContent).join('\\n')";

/** Moves the page's clock forward (the program's own Date, as every screen and the planner read it). */
const AVANCER_HORLOGE = `
  const decalage = arguments[0];
  const Vraie = window.__talmeoDateVraie || Date;
  window.__talmeoDateVraie = Vraie;
  window.Date = class extends Vraie {
    constructor(...a) { if (a.length === 0) super(Vraie.now() + decalage); else super(...a); }
    static now() { return Vraie.now() + decalage; }
  };
  return 1;`;

/**
 * What a window manager sends when the user clicks the close box (WM_DELETE_WINDOW): Xvfb has
 * no window manager, so a small X client, built for the test, sends it to the window.
 */
const CLIENT_FERMETURE = `
#include <X11/Xlib.h>
#include <stdlib.h>
int main(int argc, char** argv) {
  Display* d = XOpenDisplay(NULL);
  if (!d || argc < 2) return 1;
  for (int i = 1; i < argc; i++) {
    Window w = strtoul(argv[i], NULL, 0);
    XEvent e = {0};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = XInternAtom(d, "WM_DELETE_WINDOW", False);
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, w, False, NoEventMask, &e);
  }
  XCloseDisplay(d);
  return 0;
}
`;

/** The X windows titled as the program's main window on the test's display. */
function fenetresProgramme(): string[] {
  try {
    return execFileSync('xdotool', ['search', '--name', '^TALMEO Verolan$'], { encoding: 'utf8', timeout: 30_000 }).split(/\s+/).filter(Boolean);
  } catch {
    return []; // xdotool exits non-zero when nothing matches
  }
}

describe('sauvegardes automatiques dans la fenêtre de bureau réelle', () => {
  let fenetre: Fenetre;
  let session: SessionFenetre;
  // The folder the owner picks (a USB key): the test build's picker answers it.
  const cleUsb = mkdtempSync(join(tmpdir(), 'talmeo-cle-usb-'));

  const message = (motif: RegExp) =>
    attendre(async () => {
      const t = await session.executer<string>(MESSAGES);
      return motif.test(t) ? t : null;
    }, `message ${motif}`, DELAI_TRAVAIL);
  const texte = (selecteur: string) => session.executer<string | null>(`return document.querySelector(${JSON.stringify(selecteur)})?.textContent ?? null`);


  /** Signs in again after the idle lock that the clock's jump brings. */
  const deverrouiller = async () => {
    await fenetre.element('button', "Déverrouiller l'application", false, DELAI_TRAVAIL);
    await session.saisir(await fenetre.element('champ', 'Code PIN (6 chiffres) *'), '482915');
    await fenetre.cliquer('button', "Déverrouiller l'application");
    await fenetre.element('h1,h2', '^Tableau de bord — ', true, DELAI_TRAVAIL);
  };

  beforeAll(async () => {
    fenetre = await ouvrirFenetre('talmeo-sauvegarde-auto-', { TALMEO_ESSAI_DOSSIER_CHOISI: cleUsb });
    session = fenetre.session;
  });
  afterAll(async () => {
    await fenetre?.fermer();
    rmSync(cleUsb, { recursive: true, force: true });
  });

  it('sauvegarde à l’heure de fermeture dans le dossier choisi, puis signale le dossier absent', async () => {
    await creerProprietaire(fenetre);
    await fenetre.cliquer('button', 'Charger des exemples (5 modules)');
    const total = await attendre(async () => {
      const t = await texte('[data-testid=total-enregistrements]');
      return t && t !== '0' ? t : null;
    }, 'exemples', DELAI_TRAVAIL);
    // Never backed up: the dashboard says so.
    await attendre(() => texte('li[data-genre=sauvegardeAucune]'), 'alerte « aucune sauvegarde »');

    await fenetre.cliquer('button', 'Paramètres');
    await fenetre.cliquer('button', 'Choisir un autre dossier…');
    await message(new RegExp(`Dossier des sauvegardes automatiques : ${cleUsb}`));
    await session.saisir(await fenetre.element('champ', 'Phrase secrète de sauvegarde *'), PHRASE);
    await session.saisir(await fenetre.element('champ', 'Confirmer cette phrase secrète *'), PHRASE);
    await fenetre.cliquer('button', 'Activer les sauvegardes automatiques');
    await message(new RegExp(`Sauvegardes automatiques activées : chaque jour à 20:00, dans ${cleUsb}\\.`));
    expect(readdirSync(cleUsb)).toEqual([]);

    // A day later, past the closing time: the planner backs up into the chosen folder (the
    // idle lock comes too: a day without a touch).
    await session.executer(AVANCER_HORLOGE, JOUR_MS);
    const nom = await attendre(async () => readdirSync(cleUsb).find((n) => NOM_AUTO.test(n)), 'sauvegarde automatique', DELAI_PLANIFICATEUR);
    const fichier = readFileSync(join(cleUsb, nom), 'utf8');
    // The restore's own decryption, with the passphrase alone.
    expect(await inspecterSauvegarde(fichier, PHRASE)).toEqual({ tables: 5, fiches: Number(total) });
    await expect(inspecterSauvegarde(fichier, 'une autre phrase')).rejects.toThrow();
    await deverrouiller();
    await fenetre.cliquer('button', 'Paramètres');
    expect(await attendre(() => texte('[data-derniere-sauvegarde-auto]'), 'dernière sauvegarde')).toContain(join(cleUsb, nom));

    // The USB key is pulled out; the next closing fails, said on the dashboard and in the settings.
    rmSync(cleUsb, { recursive: true, force: true });
    await session.executer(AVANCER_HORLOGE, 2 * JOUR_MS);
    await deverrouiller();
    const ligne = await attendre(() => texte('li[data-genre=sauvegardeEchec]'), 'alerte d’échec au tableau de bord', DELAI_PLANIFICATEUR);
    expect(ligne).toContain('Sauvegarde automatique en échec');
    expect(ligne).toContain(`Sauvegarde automatique impossible : dossier introuvable (${cleUsb}), clé USB ou disque débranché ?`);
    await fenetre.cliquer('button', 'Voir : Sauvegarde automatique en échec');
    expect(await attendre(() => texte('[data-echec-sauvegarde-auto]'), 'échec dans les paramètres')).toContain(`dossier introuvable (${cleUsb})`);
    if (CAPTURES_DEMANDEES) {
      await session.executer("document.getElementById('parametres-sauvegardes').scrollIntoView({ block: 'center' }); return 1");
      writeFileSync(join(dossierCaptures('fenetre'), 'fenetre-sauvegardes-auto.png'), await session.capture());
    }
    expect(readdirSync(tmpdir())).not.toContain(cleUsb.slice(tmpdir().length + 1));

    // The key is back; the program closes: the window awaits the page's closing work, which
    // backs up (none succeeded that day) and clears the failure.
    mkdirSync(cleUsb);
    await session.executerAsync('window.__talmeoAvantFermeture().then(() => arguments[0](1))');
    expect(readdirSync(cleUsb).filter((n) => NOM_AUTO.test(n))).toHaveLength(1);
    await attendre(async () => (await texte('[data-echec-sauvegarde-auto]')) === null, 'échec effacé');
  });

  it('à la fermeture par l’utilisateur, sauvegarde d’abord si aucune n’a été faite ce jour-là', async () => {
    const outil = mkdtempSync(join(tmpdir(), 'talmeo-fermeture-'));
    try {
      writeFileSync(join(outil, 'fermer.c'), CLIENT_FERMETURE);
      execFileSync('cc', ['-o', join(outil, 'fermer'), join(outil, 'fermer.c'), '-lX11'], { timeout: 60_000 });
      // The next morning (page time), before the closing time: the clock owes nothing, the
      // closing does (nothing succeeded that day).
      const maintenantPage = await session.executer<number>('return Date.now()');
      const matin = new Date(maintenantPage);
      matin.setDate(matin.getDate() + 1);
      matin.setHours(10, 0, 0, 0);
      await session.executer(AVANCER_HORLOGE, matin.getTime() - Date.now());
      const avant = readdirSync(cleUsb).filter((n) => NOM_AUTO.test(n));
      const fenetres = await attendre(async () => fenetresProgramme(), 'fenêtre du programme');
      execFileSync(join(outil, 'fermer'), fenetres, { timeout: 30_000 });
      await attendre(async () => fenetresProgramme().length === 0, 'fenêtre fermée', DELAI_TRAVAIL);
      // Made before the window closed; the rotation keeps one file per day (the host's day).
      const nouveau = readdirSync(cleUsb).find((n) => NOM_AUTO.test(n) && !avant.includes(n));
      expect(nouveau).toBeDefined();
      expect((await inspecterSauvegarde(readFileSync(join(cleUsb, nouveau!), 'utf8'), PHRASE)).tables).toBe(5);
    } finally {
      rmSync(outil, { recursive: true, force: true });
    }
  });
});
