// What the real-window suites share: the test build started with its own
// profile folders, finding page elements by their accessible text, waiting on
// the page with a deadline, and the first run that creates the owner.

import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { DELAI_ECRAN, DELAI_TRAVAIL } from '../support/delais';
import { PiloteWebKit, type Element, type SessionFenetre } from './webdriver';

// Finds an element by its accessible text: a control's aria-label or text, or the field of a
// label. Runs in the page; answers null when nothing matches yet.
export const TROUVER = `
  const [genre, nom, motif] = arguments;
  const texte = (e) => (e.getAttribute('aria-label') || e.textContent || '').replace(/\\s+/g, ' ').trim();
  const correspond = (t) => motif ? new RegExp(nom).test(t) : t === nom;
  const visible = (e) => e.offsetParent !== null || getComputedStyle(e).position === 'fixed';
  if (genre === 'champ') {
    const l = [...document.querySelectorAll('label')].find((l) => correspond(texte(l)));
    const champ = l && (l.control || document.getElementById(l.htmlFor));
    if (champ) return champ;
    return [...document.querySelectorAll('input,select,textarea')].find((e) => correspond(e.getAttribute('aria-label') || '')) || null;
  }
  return [...document.querySelectorAll(genre)].filter(visible).find((e) => correspond(texte(e))) || null;`;

/** Polls `f` until it gives a value, for at most `delai` ms. */
export async function attendre<T>(f: () => Promise<T | null | undefined | false>, message: string, delai = DELAI_ECRAN): Promise<T> {
  const fin = Date.now() + delai;
  for (;;) {
    const v = await f().catch(() => null);
    if (v) return v;
    if (Date.now() > fin) throw new Error(`Délai dépassé : ${message}`);
    await new Promise((r) => setTimeout(r, 150));
  }
}

export interface Fenetre {
  pilote: PiloteWebKit;
  session: SessionFenetre;
  /** The temporary folder holding the profile, data and home folders. */
  dossier: string;
  /** The application's folder in the temporary Documents folder. */
  documents: string;
  element(genre: string, nom: string, motif?: boolean, delai?: number): Promise<Element>;
  /** Clicks, the element centred first so that the sticky header does not cover it. */
  cliquer(genre: string, nom: string, motif?: boolean): Promise<void>;
  fermer(): Promise<void>;
}

/** Starts the test build with fresh profile folders (and `env` added to the environment). */
export async function ouvrirFenetre(prefixe: string, env: Record<string, string> = {}): Promise<Fenetre> {
  const dossier = mkdtempSync(join(tmpdir(), prefixe));
  const pilote = await PiloteWebKit.demarrer({
    ...process.env,
    USERPROFILE: join(dossier, 'profil'),
    XDG_DATA_HOME: join(dossier, 'donnees'),
    HOME: join(dossier, 'maison'),
    LOCALAPPDATA: join(dossier, 'local'),
    ...env,
  });
  const session = await pilote.ouvrirSession();
  const element = (genre: string, nom: string, motif = false, delai = DELAI_ECRAN) =>
    attendre(() => session.executer<Element | null>(TROUVER, genre, nom, motif), `${genre} « ${nom} »`, delai);
  return {
    pilote,
    session,
    dossier,
    documents: join(dossier, 'profil', 'Documents', 'TALMEO Verolan'),
    element,
    async cliquer(genre, nom, motif = false) {
      const e = await element(genre, nom, motif);
      await session.executer("arguments[0].scrollIntoView({ block: 'center' }); return 1", e);
      await session.cliquer(e);
    },
    async fermer() {
      await session.fermer();
      await pilote.arreter();
      rmSync(dossier, { recursive: true, force: true });
    },
  };
}

/** First run: creates the owner "Proprietaire" with PIN 482915 and waits for the dashboard. */
export async function creerProprietaire(f: Fenetre): Promise<void> {
  await f.session.saisir(await f.element('champ', 'Identifiant du Propriétaire *'), 'Proprietaire');
  await f.session.saisir(await f.element('champ', 'Code PIN personnel (6 chiffres) *'), '482915');
  await f.cliquer('button', 'Créer le compte et démarrer');
  // the PIN is hashed (PBKDF2) before the account is stored
  await f.element('h1,h2', '^Tableau de bord — ', true, DELAI_TRAVAIL);
}
