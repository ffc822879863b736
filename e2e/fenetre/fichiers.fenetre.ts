import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { DELAI_ECRAN, DELAI_TRAVAIL } from '../support/delais';
import { attendre, creerProprietaire, ouvrirEquipe, ouvrirFenetre, type Fenetre } from './outils';
import type { Element, SessionFenetre } from './webdriver';

// Message lines: the workspace's message (without its close button) and the screens' status lines.
const MESSAGES =
  "return [...document.querySelectorAll('.talmeo-message > span,[data-message-paquet]')].map((e) => e.textContent).join('\\n')";

describe('CSV et paquet de synchronisation enregistrés dans Documents par la fenêtre réelle', () => {
  let fenetre: Fenetre;
  let session: SessionFenetre;
  let documents = '';

  const element = (genre: string, nom: string, motif = false, delai = DELAI_ECRAN) => fenetre.element(genre, nom, motif, delai);
  const cliquer = (genre: string, nom: string, motif = false) => fenetre.cliquer(genre, nom, motif);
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
    fenetre = await ouvrirFenetre('talmeo-fichiers-');
    session = fenetre.session;
    documents = fenetre.documents;
  });
  afterAll(async () => fenetre?.fermer());

  it('exporte la liste des ventes en CSV et un paquet de synchronisation, puis réimporte le paquet', async () => {
    await creerProprietaire(fenetre);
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
    await ouvrirEquipe(session);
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
    // Examples stay on the device that generated them: the package carries no sale.
    expect(paquet.tables.ventes_comptoir ?? []).toEqual([]);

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
