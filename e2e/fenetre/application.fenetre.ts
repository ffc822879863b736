import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { CAPTURES_DEMANDEES, dossierCaptures } from '../support/captures';
import { DELAI_ECRAN, DELAI_TRAVAIL } from '../support/delais';
import { PiloteWebKit, type Element, type SessionFenetre } from './webdriver';

// Finds an element by its accessible text: a control's aria-label or text, or the field of a
// label. Runs in the page; answers null when nothing matches yet.
const TROUVER = `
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

async function attendre<T>(f: () => Promise<T | null | undefined | false>, message: string, delai = DELAI_ECRAN): Promise<T> {
  const fin = Date.now() + delai;
  for (;;) {
    const v = await f().catch(() => null);
    if (v) return v;
    if (Date.now() > fin) throw new Error(`Délai dépassé : ${message}`);
    await new Promise((r) => setTimeout(r, 150));
  }
}

describe('l’application dans la fenêtre de bureau réelle', () => {
  const dossier = mkdtempSync(join(tmpdir(), 'talmeo-appli-'));
  const documents = join(dossier, 'profil', 'Documents', 'TALMEO Verolan');
  let pilote: PiloteWebKit;
  let session: SessionFenetre;

  const element = (genre: string, nom: string, motif = false, delai = DELAI_ECRAN) =>
    attendre(() => session.executer<Element | null>(TROUVER, genre, nom, motif), `${genre} « ${nom} »`, delai);
  const cliquer = async (genre: string, nom: string, motif = false) => session.cliquer(await element(genre, nom, motif));
  const texteDe = (selecteur: string) =>
    session.executer<string | null>('return document.querySelector(arguments[0])?.textContent ?? null', selecteur);

  beforeAll(async () => {
    pilote = await PiloteWebKit.demarrer({
      ...process.env,
      USERPROFILE: join(dossier, 'profil'),
      XDG_DATA_HOME: join(dossier, 'donnees'),
      HOME: join(dossier, 'maison'),
    });
    session = await pilote.ouvrirSession();
  });
  afterAll(async () => {
    await session?.fermer();
    await pilote?.arreter();
    rmSync(dossier, { recursive: true, force: true });
  });

  it('premier démarrage, exemples, fiche exportée en PDF par l’hôte', async () => {
    await session.saisir(await element('champ', 'Identifiant du Propriétaire *'), 'Proprietaire');
    await session.saisir(await element('champ', 'Code PIN personnel (6 chiffres) *'), '482915');
    await cliquer('button', 'Créer le compte et démarrer');
    // the PIN is hashed (PBKDF2) before the account is stored
    await element('h1,h2', '^Tableau de bord — ', true, DELAI_TRAVAIL);

    await cliquer('button', 'Charger des exemples (5 modules)');
    await cliquer('button', 'Stock médicaments, lots et péremptions', true);
    await attendre(async () => (await texteDe('.talmeo-compte')) === '3 éléments (exemples)', 'liste du stock', DELAI_TRAVAIL);

    if (CAPTURES_DEMANDEES) writeFileSync(join(dossierCaptures('fenetre'), 'fenetre-module.png'), await session.capture());

    await cliquer('button', 'Ouvrir');
    await element('h1,h2,h3', '^Fiche Médicament en stock', true);
    await cliquer('button', 'Exporter PDF');
    const message = await attendre(async () => {
      const t = await session.executer<string>(
        "return [...document.querySelectorAll('[role=status],.talmeo-message')].map((e) => e.textContent).join('\\n')");
      return /Fichier enregistré dans : /.test(t) ? t : null;
    }, 'message d’export', DELAI_TRAVAIL);
    expect(message).toContain(`Fichier enregistré dans : ${documents}/`);
    const pdfs = readdirSync(documents).filter((n) => n.endsWith('.pdf'));
    expect(pdfs.length).toBe(1);
    const infos = execFileSync('pdfinfo', [join(documents, pdfs[0])], { encoding: 'utf8' });
    expect(infos).toMatch(/Page size:\s+595\.\d* x 841\.\d* pts \(A4\)/);

    // Printing: WebKit prints the main page whatever frame asks, so the desktop window lays the
    // document into the main page under a print-only style that hides the application. (WebKit
    // ignores print() in a view driven by WebDriver: the call itself is recorded here.)
    await session.executer('window.__impressions = 0; window.print = () => { window.__impressions += 1; }; return 1');
    await cliquer('button', 'Imprimer');
    const etat = await attendre(() => session.executer<{ appels: number; zone: string; style: string } | null>(`
      const zone = document.querySelector('.talmeo-impression-doc');
      const style = zone && document.getElementById(zone.id + '-style');
      return window.__impressions > 0 && zone && style
        ? { appels: window.__impressions, zone: zone.textContent, style: style.textContent, parent: zone.parentElement.tagName }
        : null;`), 'zone d’impression');
    expect(etat.appels).toBe(1);
    expect(etat.zone).toContain('MED-XOV-003');
    expect(etat.zone).not.toContain('Tableau de bord');
    expect(etat.style).toMatch(/@media print\{[^]*body>\*:not\(#[\w-]+\)\{display:none!important\}/);

  });
});
