import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { execFileSync } from 'node:child_process';
import { readdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { CAPTURES_DEMANDEES, dossierCaptures } from '../support/captures';
import { DELAI_ECRAN, DELAI_TRAVAIL } from '../support/delais';
import { attendre, creerProprietaire, ouvrirFenetre, type Fenetre } from './outils';
import type { SessionFenetre } from './webdriver';

describe('l’application dans la fenêtre de bureau réelle', () => {
  let fenetre: Fenetre;
  let session: SessionFenetre;
  let documents = '';

  const element = (genre: string, nom: string, motif = false, delai = DELAI_ECRAN) => fenetre.element(genre, nom, motif, delai);
  const cliquer = (genre: string, nom: string, motif = false) => fenetre.cliquer(genre, nom, motif);
  const texteDe = (selecteur: string) =>
    session.executer<string | null>('return document.querySelector(arguments[0])?.textContent ?? null', selecteur);


  beforeAll(async () => {
    fenetre = await ouvrirFenetre('talmeo-appli-');
    session = fenetre.session;
    documents = fenetre.documents;
  });
  afterAll(async () => fenetre?.fermer());

  it('premier démarrage, exemples, fiche exportée en PDF par l’hôte', async () => {
    await creerProprietaire(fenetre);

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
