import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { DELAI_ECRAN, DELAI_TRAVAIL } from '../support/delais';
import { PiloteWebKit, type Element, type SessionFenetre } from './webdriver';

// Finds a visible element by its text (or aria-label), or a field by its label; a pattern when asked.
const TROUVER = `
  const [genre, nom, motif] = arguments;
  const texte = (e) => (e.getAttribute('aria-label') || e.textContent || '').replace(/\\s+/g, ' ').trim();
  const correspond = (t) => motif ? new RegExp(nom).test(t) : t === nom;
  const visible = (e) => e.offsetParent !== null || getComputedStyle(e).position === 'fixed';
  if (genre === 'champ') {
    const l = [...document.querySelectorAll('label')].find((l) => correspond(texte(l)));
    return (l && (l.control || document.getElementById(l.htmlFor))) || null;
  }
  return [...document.querySelectorAll(genre)].filter(visible).find((e) => correspond(texte(e))) || null;`;

// Message lines: the workspace's message (without its close button) and the screens' status lines.
const MESSAGES =
  "return [...document.querySelectorAll('.talmeo-message > span,[data-message-paquet]')].map((e) => e.textContent).join('\\n')";

async function attendre<T>(f: () => Promise<T | null | undefined | false>, message: string, delai = DELAI_ECRAN): Promise<T> {
  const fin = Date.now() + delai;
  for (;;) {
    const v = await f().catch(() => null);
    if (v) return v;
    if (Date.now() > fin) throw new Error(`Délai dépassé : ${message}`);
    await new Promise((r) => setTimeout(r, 150));
  }
}

describe('CSV et paquet de synchronisation enregistrés dans Documents par la fenêtre réelle', () => {
  const dossier = mkdtempSync(join(tmpdir(), 'talmeo-fichiers-'));
  const documents = join(dossier, 'profil', 'Documents', 'TALMEO Verolan');
  let pilote: PiloteWebKit;
  let session: SessionFenetre;

  const element = (genre: string, nom: string, motif = false, delai = DELAI_ECRAN) =>
    attendre(() => session.executer<Element | null>(TROUVER, genre, nom, motif), `${genre} « ${nom} »`, delai);
  const cliquer = async (genre: string, nom: string, motif = false) => session.cliquer(await element(genre, nom, motif));
  const message = (motif: RegExp) =>
    attendre(
      async () => {
        const t = await session.executer<string>(MESSAGES);
        return t.split('\n').find((l) => motif.test(l)) ?? null;
      },
      `message ${motif}`,
      DELAI_TRAVAIL,
    );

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

  it('exporte la liste des ventes en CSV et un paquet de synchronisation, puis réimporte le paquet', async () => {
    await session.saisir(await element('champ', 'Identifiant du Propriétaire *'), 'Proprietaire');
    await session.saisir(await element('champ', 'Code PIN personnel (6 chiffres) *'), '482915');
    await cliquer('button', 'Créer le compte et démarrer');
    await element('h1,h2', '^Tableau de bord — ', true, DELAI_TRAVAIL);
    await cliquer('button', 'Charger des exemples (5 modules)');
    await attendre(
      async () => !['0', null].includes(await session.executer<string | null>("return document.querySelector('[data-testid=total-enregistrements]')?.textContent ?? null")),
      'exemples',
      DELAI_TRAVAIL,
    );

    // CSV of the sales list.
    await session.cliquer(
      await attendre(
        () =>
          session.executer<Element | null>(
            `return document.querySelector('nav[aria-label="Navigation principale"] button[title="Ventes comptoir, ordonnances et conseils"]')`,
          ),
        'entrée Ventes',
      ),
    );
    await attendre(
      async () => (await session.executer<string | null>("return document.querySelector('.talmeo-compte')?.textContent ?? null")) === '3 éléments (exemples)',
      'liste des ventes',
      DELAI_TRAVAIL,
    );
    await cliquer('button', 'CSV');
    const csv = await message(/ligne\(s\) CSV exportée\(s\)\./);
    expect(csv).toMatch(new RegExp(`^3 ligne\\(s\\) CSV exportée\\(s\\)\\. Fichier enregistré dans : ${documents}/module2-\\d{2}-\\d{2}-\\d{4}\\.csv$`));
    const nomCsv = readdirSync(documents).find((n) => /^module2-\d{2}-\d{2}-\d{4}\.csv$/.test(n));
    expect(nomCsv).toBeDefined();
    const texteCsv = readFileSync(join(documents, String(nomCsv)), 'utf8');
    expect(texteCsv.startsWith('\uFEFFN° ticket / ord.;Date délivrance;')).toBe(true);
    expect(texteCsv.split('\r\n')).toHaveLength(4);

    // Sync package from the team screen.
    await session.cliquer(
      await attendre(
        () => session.executer<Element | null>(`return document.querySelector('nav[aria-label="Navigation principale"] button[title="Équipe"]')`),
        'entrée Équipe',
      ),
    );
    // The team screen is still filling in (accounts, sharing state) and moves the card down as it
    // does: the button is pressed where it is, not at coordinates measured a moment before.
    await session.executer("arguments[0].scrollIntoView({ block: 'center' }); arguments[0].click(); return 1", await element('button', 'Exporter paquet sync (.json)'));
    const exporte = await message(/^Paquet de synchronisation exporté/);
    expect(exporte).toMatch(
      new RegExp(`^Paquet de synchronisation exporté \\(incluant 0 suppression\\(s\\)\\)\\. Fichier enregistré dans : ${documents}/sync-xov-\\d{13}\\.json$`),
    );
    const nomPaquet = String(readdirSync(documents).find((n) => /^sync-xov-\d{13}\.json$/.test(n)));
    const texte = readFileSync(join(documents, nomPaquet), 'utf8');
    const paquet = JSON.parse(texte);
    expect(Object.keys(paquet)).toEqual(['version_format', 'appareil_emetteur', 'genere_le', 'tables', 'tombstones']);
    expect(paquet.tables.ventes_comptoir).toHaveLength(3);

    // The device's own package, brought back as the picker would, changes nothing.
    await session.executer(
      `const [texte, nom] = arguments;
       const t = new DataTransfer();
       t.items.add(new File([texte], nom, { type: 'application/json' }));
       const champ = document.querySelector('input[type=file][aria-label="Fichier du paquet de synchronisation"]');
       champ.files = t.files;
       champ.dispatchEvent(new Event('change', { bubbles: true }));
       return 1;`,
      texte,
      nomPaquet,
    );
    await message(/^Synchronisation : 0 ajouté\(s\), 0 mis à jour, 0 supprimé\(s\), 0 conflit\(s\) à arbitrer\.$/);
  });
});
