// What the real-window suites share: the test build started with its own
// profile folders, finding page elements by their accessible text, waiting on
// the page with a deadline, the first run that creates the owner, reading the
// page's database, the team screen, and a phone's calls to the host's server.

import { pbkdf2Sync } from 'node:crypto';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { appelerScelle, connecterCollaborateur } from '../../web/collaboration/requetesCollaborateur';
import { DELAI_ECRAN, DELAI_TRAVAIL } from '../support/delais';
import { PiloteWebKit, type Element, type SessionFenetre } from './webdriver';

export { portLibre } from './webdriver';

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
  /**
   * Ends the program at once (a power cut) and starts it again on the same folders;
   * `session` is the new one afterwards.
   */
  couperEtRelancer(): Promise<void>;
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
  const f: Fenetre = {
    pilote,
    session: await pilote.ouvrirSession(),
    dossier,
    documents: join(dossier, 'profil', 'Documents', 'TALMEO Verolan'),
    element: (genre: string, nom: string, motif = false, delai = DELAI_ECRAN) =>
      attendre(() => f.session.executer<Element | null>(TROUVER, genre, nom, motif), `${genre} « ${nom} »`, delai),
    async cliquer(genre, nom, motif = false) {
      const e = await f.element(genre, nom, motif);
      await f.session.executer("arguments[0].scrollIntoView({ block: 'center' }); return 1", e);
      await f.session.cliquer(e);
    },
    async couperEtRelancer() {
      await pilote.couperProgramme();
      await f.session.fermer();
      f.session = await pilote.ouvrirSession();
    },
    async fermer() {
      await f.session.fermer();
      await pilote.arreter();
      rmSync(dossier, { recursive: true, force: true });
    },
  };
  return f;
}

/** First run: creates the owner "Proprietaire" with PIN 482915 and waits for the dashboard. */
export async function creerProprietaire(f: Fenetre): Promise<void> {
  await f.session.saisir(await f.element('champ', 'Identifiant du Propriétaire *'), 'Proprietaire');
  await f.session.saisir(await f.element('champ', 'Code PIN personnel (6 chiffres) *'), '482915');
  await f.cliquer('button', 'Créer le compte et démarrer');
  // the PIN is hashed (PBKDF2) before the account is stored
  await f.element('h1,h2', '^Tableau de bord — ', true, DELAI_TRAVAIL);
}

// Reads a table of the page's database; answers through the WebDriver callback (null on failure).
export const LIRE_TABLE = `
  const [table, fini] = arguments;
  const r = indexedDB.open('talmeo_com_talmeo_verolan');
  r.onsuccess = () => {
    const db = r.result;
    const q = db.transaction(table).objectStore(table).getAll();
    q.onsuccess = () => { db.close(); fini(q.result); };
    q.onerror = () => { db.close(); fini(null); };
  };
  r.onerror = () => fini(null);`;

/** Every record of a table of the page's database, or null when it cannot be read. */
export function lireTablePage<T>(session: SessionFenetre, table: string): Promise<T[] | null> {
  return session.executerAsync<T[] | null>(LIRE_TABLE, table);
}

/** Opens the team screen from the side bar. */
export async function ouvrirEquipe(session: SessionFenetre, delai = DELAI_ECRAN): Promise<void> {
  await session.cliquer(
    await attendre(
      () => session.executer<Element | null>(`return document.querySelector('nav[aria-label="Navigation principale"] button[title="Équipe"]')`),
      'entrée Équipe',
      delai,
    ),
  );
}

/** Waits until the team screen's status line matches `motif`; answers the line. */
export function attendreMessageEquipe(session: SessionFenetre, motif: RegExp, delai = DELAI_ECRAN): Promise<string> {
  return attendre(async () => {
    const t = await session.executer<string | null>("return document.querySelector('[data-message-equipe]')?.textContent ?? null");
    return t && motif.test(t) ? t : null;
  }, `message ${motif}`, delai);
}

export interface NouveauCollaborateur {
  nom: string;
  identifiant: string;
  motDePasse: string;
  pin: string;
}

/** The collaborator most suites use: "Awa Nkounkou", "caisse2", password "secret1", PIN 123456. */
export const CAISSE2: NouveauCollaborateur = { nom: 'Awa Nkounkou', identifiant: 'caisse2', motDePasse: 'secret1', pin: '123456' };

/**
 * On the team screen: creates a collaborator (manager) and answers the code of
 * the invitation made with the account.
 */
export async function inviterCollaborateur(f: Fenetre, c: NouveauCollaborateur, delaiMessage = DELAI_ECRAN): Promise<string> {
  for (const [champ, valeur] of [
    ['Nom complet *', c.nom],
    ['Identifiant *', c.identifiant],
    ['Mot de passe *', c.motDePasse],
    ['PIN (6 chiffres) *', c.pin],
  ]) {
    await f.session.saisir(await f.element('champ', champ), valeur);
  }
  await f.session.executer("const s = document.getElementById('eq-role'); s.value = 'gestionnaire'; s.dispatchEvent(new Event('change', { bubbles: true })); return 1");
  // The status line may still tell the previous collaborator's creation: wait for a new one.
  const avant = await f.session.executer<string | null>("return document.querySelector('[data-message-equipe]')?.textContent ?? null");
  await f.cliquer('button', 'Créer le collaborateur');
  const motif = /^Collaborateur créé \(premier accès protégé\)\. Invitation (\d{6}) valable 15 minutes prête\.$/;
  const message = await attendre(async () => {
    const t = await f.session.executer<string | null>("return document.querySelector('[data-message-equipe]')?.textContent ?? null");
    return t && t !== avant && motif.test(t) ? t : null;
  }, `message ${motif}`, delaiMessage);
  return motif.exec(message)![1];
}

/** `inviterCollaborateur` for "caisse2". */
export function inviterCaisse2(f: Fenetre, delaiMessage = DELAI_ECRAN): Promise<string> {
  return inviterCollaborateur(f, CAISSE2, delaiMessage);
}

/** A PIN or password digest as the application makes it (PBKDF2-SHA-256, 600 000 rounds, 32 bytes, hex). */
export const empreinte = (secret: string, sel: string) => pbkdf2Sync(secret, Buffer.from(sel, 'hex'), 600_000, 32, 'sha256').toString('hex');

export interface ReponseApi {
  statut: number;
  json: Record<string, unknown>;
}

/**
 * One call of a phone to the collaboration server at `base` (http://127.0.0.1:<port>): with a
 * session (`jeton`, as a sign-in here answers it) through the sealed channel, as the page does.
 */
export async function appelerApi(base: string, methode: string, chemin: string, corps?: unknown, jeton?: string): Promise<ReponseApi> {
  const r = jeton
    ? await appelerScelle(jeton, chemin, corps ?? {}, { base }, 20000, '', null)
    : await fetch(`${base}${chemin}`, {
        method: methode,
        headers: { 'Content-Type': 'application/json' },
        body: corps === undefined ? undefined : JSON.stringify(corps),
      });
  return { statut: r.status, json: (await r.json()) as Record<string, unknown> };
}

/**
 * First access of a collaborator created with `c`'s PIN and password, with the
 * invitation `code`: new salt, PIN 654321 and password "motdepasse2", from the
 * device named `appareil`, signed in as the page does. Answers the server's reply
 * (its `token` is the session to pass to `appelerApi`) and the new salt.
 */
export async function premierAcces(base: string, c: NouveauCollaborateur, code: string, appareil: string): Promise<ReponseApi & { nouveauSel: string }> {
  const identifiant = c.identifiant;
  const sel = String((await appelerApi(base, 'GET', `/api/wifi/salt?identifiant=${encodeURIComponent(identifiant)}`)).json.sel_hex);
  let nouveauSel = '';
  const json = await connecterCollaborateur(
    { identifiant, sel, pin: c.pin, motDePasse: c.motDePasse, codeInvite: code, nouveauPin: '654321', nouveauMotDePasse: 'motdepasse2', libelleAppareil: appareil },
    {
      base,
      stockage: null,
      stockageAppareil: null,
      hacher: async (secret, s) => empreinte(secret, s),
      nouveauSel: () => (nouveauSel = randomHex16()),
    },
  );
  return { statut: json.ok === true ? 200 : 400, json, nouveauSel };
}

function randomHex16(): string {
  return Array.from(crypto.getRandomValues(new Uint8Array(16)), (o) => o.toString(16).padStart(2, '0')).join('');
}

/** `premierAcces` for "caisse2" (created with PIN 123456 and password "secret1"). */
export function premierAccesCaisse2(base: string, code: string, appareil: string): Promise<ReponseApi & { nouveauSel: string }> {
  return premierAcces(base, CAISSE2, code, appareil);
}
