import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { PiloteWebKit, type Element, type SessionFenetre } from './webdriver';

// Finds a visible element by its text (or aria-label), or a field by its label.
const TROUVER = `
  const [genre, nom] = arguments;
  const texte = (e) => (e.getAttribute('aria-label') || e.textContent || '').replace(/\\s+/g, ' ').trim();
  const visible = (e) => e.offsetParent !== null || getComputedStyle(e).position === 'fixed';
  if (genre === 'champ') {
    const l = [...document.querySelectorAll('label')].find((l) => texte(l) === nom);
    return (l && (l.control || document.getElementById(l.htmlFor))) || null;
  }
  return [...document.querySelectorAll(genre)].filter(visible).find((e) => texte(e) === nom) || null;`;

const MESSAGES = "return [...document.querySelectorAll('[role=status],[role=alert]')].map((e) => e.textContent).join('\\n')";

async function attendre<T>(f: () => Promise<T | null | undefined | false>, message: string, delai = 60000): Promise<T> {
  const fin = Date.now() + delai;
  for (;;) {
    const v = await f().catch(() => null);
    if (v) return v;
    if (Date.now() > fin) throw new Error(`Délai dépassé : ${message}`);
    await new Promise((r) => setTimeout(r, 150));
  }
}

describe('sauvegarde chiffrée dans la fenêtre de bureau réelle', () => {
  const dossier = mkdtempSync(join(tmpdir(), 'talmeo-sauvegarde-'));
  const documents = join(dossier, 'profil', 'Documents', 'TALMEO Verolan');
  let pilote: PiloteWebKit;
  let session: SessionFenetre;

  const element = (genre: string, nom: string) =>
    attendre(() => session.executer<Element | null>(TROUVER, genre, nom), `${genre} « ${nom} »`);
  const cliquer = async (genre: string, nom: string) => session.cliquer(await element(genre, nom));
  const message = (motif: RegExp) =>
    attendre(async () => {
      const t = await session.executer<string>(MESSAGES);
      return motif.test(t) ? t : null;
    }, `message ${motif}`);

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

  it('exporte une sauvegarde dans Documents par l’hôte puis la restaure', async () => {
    await session.saisir(await element('champ', 'Identifiant du Propriétaire *'), 'Proprietaire');
    await session.saisir(await element('champ', 'Code PIN personnel (6 chiffres) *'), '482915');
    await cliquer('button', 'Créer le compte et démarrer');
    await cliquer('button', 'Charger des exemples (5 modules)');
    await attendre(async () => (await session.executer<string>("return document.querySelector('[data-testid=total-enregistrements]')?.textContent")) !== '0', 'exemples');
    const total = await session.executer<string>("return document.querySelector('[data-testid=total-enregistrements]').textContent");

    await cliquer('button', 'Paramètres');
    await session.saisir(await element('champ', 'Entreprise *'), ' Ngoma');
    await cliquer('button', "Enregistrer l'identité");
    await cliquer('button', 'Exporter sauvegarde AES-256-GCM');
    await session.saisir(await element('champ', 'Phrase secrète *'), 'phrase de la pharmacie');
    await cliquer('button', 'Chiffrer et enregistrer');
    const exporte = await message(/Sauvegarde chiffrée AES-256-GCM créée\./);
    expect(exporte).toContain(`Fichier enregistré dans : ${documents}/xov-sauvegarde-`);
    const fichiers = readdirSync(documents).filter((n) => /^xov-sauvegarde-\d+\.talmeo\.json$/.test(n));
    expect(fichiers.length).toBe(1);
    const texte = readFileSync(join(documents, fichiers[0]), 'utf8');
    expect(Object.keys(JSON.parse(texte))).toEqual(['version', 'algorithme', 'kdf', 'iterations', 'sel', 'iv', 'donnees']);

    // Change the data, then bring the file back as the picker would.
    await cliquer('button', 'Effacer les exemples');
    await message(/exemples supprimés/);
    await session.executer(
      `const [texte, nom] = arguments;
       const t = new DataTransfer();
       t.items.add(new File([texte], nom, { type: 'application/json' }));
       const champ = [...document.querySelectorAll('input[type=file]')].find((e) => e.getAttribute('aria-label') === 'Restaurer sauvegarde');
       champ.files = t.files;
       champ.dispatchEvent(new Event('change', { bubbles: true }));
       return 1;`,
      texte,
      fichiers[0],
    );
    await session.saisir(await element('champ', 'Phrase secrète *'), 'phrase de la pharmacie');
    await cliquer('button', 'Déchiffrer et restaurer');
    await message(new RegExp(`Sauvegarde restaurée : 5 module\\(s\\), ${total} fiche\\(s\\)\\.`));
    await session.cliquer(
      await attendre(
        () => session.executer<Element | null>(`return document.querySelector('nav[aria-label="Navigation principale"] button[title="Accueil"]')`),
        'Accueil',
      ),
    );
    await attendre(
      async () => (await session.executer<string>("return document.querySelector('[data-testid=total-enregistrements]')?.textContent")) === total,
      'compteurs restaurés',
    );
    expect(await session.executer<string>("return document.querySelector('h1').textContent")).toContain('Ngoma');
  });
});
