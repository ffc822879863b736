import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { DELAI_TRAVAIL } from '../support/delais';
import { attendre, creerProprietaire, ouvrirFenetre, type Fenetre } from './outils';
import type { Element, SessionFenetre } from './webdriver';

const MESSAGES = "return [...document.querySelectorAll('[role=status],[role=alert]')].map((e) => e.textContent).join('\\n')";

describe('sauvegarde chiffrée dans la fenêtre de bureau réelle', () => {
  let fenetre: Fenetre;
  let session: SessionFenetre;
  let documents = '';

  const element = (genre: string, nom: string) => fenetre.element(genre, nom, false, DELAI_TRAVAIL);
  const cliquer = (genre: string, nom: string) => fenetre.cliquer(genre, nom);
  const message = (motif: RegExp) =>
    attendre(async () => {
      const t = await session.executer<string>(MESSAGES);
      return motif.test(t) ? t : null;
    }, `message ${motif}`, DELAI_TRAVAIL);

  beforeAll(async () => {
    fenetre = await ouvrirFenetre('talmeo-sauvegarde-');
    session = fenetre.session;
    documents = fenetre.documents;
  });
  afterAll(async () => fenetre?.fermer());

  it('exporte une sauvegarde dans Documents par l’hôte puis la restaure', async () => {
    await creerProprietaire(fenetre);
    await cliquer('button', 'Charger des exemples (5 modules)');
    await attendre(async () => (await session.executer<string>("return document.querySelector('[data-testid=total-enregistrements]')?.textContent")) !== '0', 'exemples', DELAI_TRAVAIL);
    const total = await session.executer<string>("return document.querySelector('[data-testid=total-enregistrements]').textContent");

    await cliquer('button', 'Paramètres');
    await session.saisir(await element('champ', 'Entreprise *'), ' Ngoma');
    await cliquer('button', "Enregistrer l'identité");
    // the saved message opens at the top of the screen and moves what is below it: click after it
    await message(/Identité et préférences documentaires enregistrées\./);
    await cliquer('button', 'Exporter sauvegarde AES-256-GCM');
    await session.saisir(await element('champ', 'Phrase secrète *'), 'phrase de la pharmacie');
    await session.saisir(await element('champ', 'Confirmer la phrase secrète *'), 'phrase de la pharmacie');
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
    await cliquer('button', 'Confirmer la restauration');
    await message(new RegExp(`Sauvegarde restaurée : 5 module\\(s\\), ${total} fiche\\(s\\)\\.`));
    await session.cliquer(
      await attendre(
        () => session.executer<Element | null>(`return document.querySelector('nav[aria-label="Navigation principale"] button[title="Accueil"]')`),
        'Accueil',
        DELAI_TRAVAIL,
      ),
    );
    await attendre(
      async () => (await session.executer<string>("return document.querySelector('[data-testid=total-enregistrements]')?.textContent")) === total,
      'compteurs restaurés',
      DELAI_TRAVAIL,
    );
    expect(await session.executer<string>("return document.querySelector('h1').textContent")).toContain('Ngoma');
  });
});
