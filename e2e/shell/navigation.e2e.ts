/** Menus by role, the back stack, phone detection and the journal screen, in real Chromium. */
import { chromium } from 'playwright-core';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { DELAI_ECRAN, TRAVAIL } from '../support/delais';
import { cheminChromium, DRAPEAUX_CHROMIUM, lancerChromium } from '../support/navigateur';
import { servirDist, type Serveur } from '../support/serveurs';
import { ajouterComptes, attendreEcran, ecranCourant, NOM_BASE, premierDemarrage, seConnecter, verrouiller } from './outils';

const PROTEGES = /Paramètres|Équipe|Journal SHA-256|Audit/;

describe('navigation du shell', () => {
  let serveur: Serveur;
  beforeAll(async () => {
    serveur = await servirDist();
  });
  afterAll(async () => {
    await serveur?.fermer();
  });

  it('"Lecteur" and "Opérateur" are offered no settings, team or journal entry anywhere', async () => {
    for (const largeur of [360, 800, 1280]) {
      const navigateur = await lancerChromium({ viewport: { width: largeur, height: 800 } });
      try {
        const page = await navigateur.contexte.newPage();
        await premierDemarrage(page, serveur.url);
        await ajouterComptes(page, [
          { identifiant: 'lecteur1', role: 'lecteur', pin: '333333' },
          { identifiant: 'operateur1', role: 'operateur', pin: '444444' },
        ]);
        for (const [identifiant, pin] of [
          ['lecteur1', '333333'],
          ['operateur1', '444444'],
        ]) {
          await verrouiller(page);
          await seConnecter(page, identifiant, pin);
          await attendreEcran(page, 'accueil', TRAVAIL);
          const textes: string[] = [await page.locator('.talmeo-espace').innerText()];
          expect(await page.getByRole('button', { name: 'Paramètres' }).count()).toBe(0);
          if (largeur < 1024) {
            await page.getByRole('button', { name: 'Menu principal' }).click();
            textes.push(await page.getByRole('navigation', { name: 'Menu principal' }).innerText());
            await page.keyboard.press('Escape');
          }
          if (largeur < 640) {
            await page.getByRole('navigation', { name: 'Navigation mobile' }).getByRole('button', { name: 'Plus' }).click();
            const plus = await page.getByRole('navigation', { name: 'Menu Plus' }).innerText();
            expect(plus).toContain('Formation');
            textes.push(plus);
            await page.keyboard.press('Escape');
          }
          for (const texte of textes) expect(texte).not.toMatch(PROTEGES);
          // The examples button needs the write permission.
          expect(await page.getByRole('button', { name: 'Charger des exemples (5 modules)' }).count()).toBe(
            identifiant === 'operateur1' ? 1 : 0,
          );
        }
      } finally {
        await navigateur.fermer();
      }
    }
  });

  it('41 navigations keep 40 places; going back ends on the dashboard', async () => {
    const navigateur = await lancerChromium({ viewport: { width: 800, height: 1000 } });
    try {
      const page = await navigateur.contexte.newPage();
      await premierDemarrage(page, serveur.url);
      const laterale = page.getByRole('navigation', { name: 'Navigation principale' });
      const cibles: [string, string][] = [
        ['Aide', 'aide'],
        ['Formation', 'formation'],
        ['Audit', 'journal'],
        ['À propos', 'apropos'],
        ['Équipe', 'equipe'],
        ['Stock & Lots', 'module'],
      ];
      const visites: string[] = [];
      for (let i = 0; i < 41; i++) {
        const [libelle, ecran] = cibles[i % cibles.length];
        visites.push((await ecranCourant(page)) ?? '');
        await laterale.getByRole('button', { name: libelle, exact: true }).click();
        await attendreEcran(page, ecran);
      }
      // The oldest place (the dashboard) has been dropped: 40 backs retrace the last 40 places.
      for (let i = 40; i >= 1; i--) {
        await page.getByRole('button', { name: 'Retour', exact: true }).first().click();
        await attendreEcran(page, visites[i]);
      }
      expect(await ecranCourant(page)).toBe('aide');
      await page.getByRole('button', { name: 'Retour', exact: true }).first().click();
      await attendreEcran(page, 'accueil');
      // No back button on the dashboard, and a back request there changes nothing.
      expect(await page.locator('.talmeo-entete').getByRole('button', { name: 'Retour' }).count()).toBe(0);
      await page.evaluate(() => window.dispatchEvent(new Event('talmeo-back')));
      expect(await ecranCourant(page)).toBe('accueil');
      // A back request first closes an open menu.
      await page.getByRole('button', { name: 'Menu principal' }).click();
      await page.getByRole('navigation', { name: 'Menu principal' }).getByRole('button', { name: 'Formation' }).click();
      await attendreEcran(page, 'formation');
      await page.getByRole('button', { name: 'Menu principal' }).click();
      await page.getByRole('navigation', { name: 'Menu principal' }).waitFor();
      await page.evaluate(() => window.dispatchEvent(new Event('talmeo-back')));
      await expect.poll(() => page.getByRole('navigation', { name: 'Menu principal' }).count(), { timeout: DELAI_ECRAN }).toBe(0);
      expect(await ecranCourant(page)).toBe('formation');
    } finally {
      await navigateur.fermer();
    }
  });

  it('phone layout at 639 px but not 640 px; small touch landscape; contextual and bottom bars', async () => {
    const navigateur = await lancerChromium({ viewport: { width: 639, height: 800 } });
    try {
      const page = await navigateur.contexte.newPage();
      await premierDemarrage(page, serveur.url);
      const telephone = () => page.evaluate(() => document.documentElement.classList.contains('talmeo-apk-phone'));
      const barre = page.getByRole('navigation', { name: 'Navigation mobile' });
      expect(await telephone()).toBe(true);
      expect(await barre.isVisible()).toBe(true);
      const hauteur = await barre.getByRole('button', { name: 'Plus' }).evaluate((b) => b.getBoundingClientRect().height);
      expect(hauteur).toBeGreaterThanOrEqual(44);
      // A secondary screen: contextual bar with its title, no bottom bar.
      await barre.getByRole('button', { name: 'Plus' }).click();
      await page.getByRole('navigation', { name: 'Menu Plus' }).getByRole('button', { name: 'Aide' }).click();
      await page.locator('.talmeo-barre-contextuelle').getByText('Aide interactive').waitFor();
      expect(await barre.isVisible()).toBe(false);
      await page.locator('.talmeo-barre-contextuelle').getByRole('button', { name: 'Retour' }).click();
      await attendreEcran(page, 'accueil');
      // A focused text field hides the bottom bar (on-screen keyboard).
      await page.evaluate(() => {
        const champ = document.createElement('input');
        champ.id = 'essai-clavier';
        document.querySelector('.talmeo-principal')?.appendChild(champ);
      });
      await page.focus('#essai-clavier');
      await expect.poll(() => barre.isVisible(), { timeout: DELAI_ECRAN }).toBe(false);
      await page.locator('#essai-clavier').blur();
      await expect.poll(() => barre.isVisible(), { timeout: DELAI_ECRAN }).toBe(true);

      await page.setViewportSize({ width: 640, height: 800 });
      await expect.poll(telephone, { timeout: DELAI_ECRAN }).toBe(false);
      expect(await barre.isVisible()).toBe(false);
      expect(await page.getByRole('navigation', { name: 'Navigation principale' }).isVisible()).toBe(true);
    } finally {
      await navigateur.fermer();
    }

    // A touch screen 900 × 480 is a phone; 930 × 480 is not.
    const profil = mkdtempSync(join(tmpdir(), 'talmeo-tactile-'));
    const contexte = await chromium.launchPersistentContext(profil, {
      executablePath: cheminChromium(),
      headless: true,
      args: DRAPEAUX_CHROMIUM,
      viewport: { width: 900, height: 480 },
      hasTouch: true,
      isMobile: true,
    });
    contexte.setDefaultTimeout(DELAI_ECRAN);
    try {
      const page = await contexte.newPage();
      await premierDemarrage(page, serveur.url);
      // The script's decision and the style sheet's agree: phone components get phone styles.
      const etat = async () => ({
        ...(await page.evaluate(() => ({
          grossier: matchMedia('(pointer: coarse)').matches,
          telephone: document.documentElement.classList.contains('talmeo-apk-phone'),
        }))),
        barreInferieure: await page.getByRole('navigation', { name: 'Navigation mobile' }).isVisible(),
        laterale: await page.getByRole('navigation', { name: 'Navigation principale' }).isVisible(),
      });
      await expect.poll(etat, { timeout: DELAI_ECRAN }).toEqual({ grossier: true, telephone: true, barreInferieure: true, laterale: false });
      await page.setViewportSize({ width: 930, height: 480 });
      await expect.poll(etat, { timeout: DELAI_ECRAN }).toEqual({ grossier: true, telephone: false, barreInferieure: false, laterale: true });
    } finally {
      await contexte.close();
      rmSync(profil, { recursive: true, force: true });
    }
  });

  it('leave confirmation over a form with unsaved changes; the bottom bar makes way for the form', async () => {
    const navigateur = await lancerChromium({ viewport: { width: 360, height: 740 } });
    try {
      const page = await navigateur.contexte.newPage();
      await premierDemarrage(page, serveur.url);
      const barre = page.getByRole('navigation', { name: 'Navigation mobile' });
      await barre.getByRole('button', { name: 'Stock & Lots' }).click();
      await attendreEcran(page, 'module');
      await page.getByRole('button', { name: 'Ajouter Médicament en stock' }).click();
      await page.getByRole('heading', { name: 'Enregistrer — Médicament en stock' }).waitFor();
      await expect.poll(() => barre.isVisible(), { timeout: DELAI_ECRAN }).toBe(false);
      const champ = page.locator('.talmeo-principal input[type="text"], .talmeo-principal input:not([type])').first();
      await champ.fill('Paracétamol 500 mg');
      await page.locator('.talmeo-principal h2').first().click();
      await page.getByRole('button', { name: 'Menu principal' }).click();
      await page.getByRole('navigation', { name: 'Menu principal' }).getByRole('button', { name: 'Tableau de bord' }).click();
      const dialogue = page.getByRole('dialog', { name: 'Quitter le formulaire en cours' });
      await dialogue.getByRole('heading', { name: 'Modifications non enregistrées' }).waitFor();
      await dialogue.getByRole('button', { name: 'Continuer la saisie' }).click();
      expect(await dialogue.count()).toBe(0);
      expect(await champ.inputValue()).toBe('Paracétamol 500 mg');
      expect(await ecranCourant(page)).toBe('module');
      await page.getByRole('button', { name: 'Menu principal' }).click();
      await page.getByRole('navigation', { name: 'Menu principal' }).getByRole('button', { name: 'Tableau de bord' }).click();
      await dialogue.getByRole('button', { name: 'Quitter sans enregistrer' }).click();
      await attendreEcran(page, 'accueil');
      await expect.poll(() => barre.isVisible(), { timeout: DELAI_ECRAN }).toBe(true);
    } finally {
      await navigateur.fermer();
    }
  });

  it('journal screen: latest entries and the verification message, intact then tampered', async () => {
    const navigateur = await lancerChromium();
    try {
      const page = await navigateur.contexte.newPage();
      await premierDemarrage(page, serveur.url);
      await page.getByRole('button', { name: 'Charger des exemples (5 modules)' }).click();
      await expect.poll(() => page.getByTestId('total-enregistrements').textContent(), TRAVAIL).not.toBe('0');
      const laterale = page.getByRole('navigation', { name: 'Navigation principale' });
      await laterale.getByRole('button', { name: 'Audit' }).click();
      await page.getByRole('heading', { name: "Journal d'audit chaîné (SHA-256)" }).waitFor();
      const lignes = page.locator('.talmeo-journal-table tbody tr');
      await expect.poll(() => lignes.count(), { timeout: DELAI_ECRAN }).toBe(2);
      const premiere = await lignes.first().locator('td').allInnerTexts();
      expect(premiere[0]).toMatch(/^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}$/);
      expect(premiere.slice(1, 4)).toEqual(['Proprietaire', 'GENERATION_EXEMPLES', 'tous_modules']);
      expect(premiere[4]).toMatch(/^[0-9a-f]{12}$/);
      await page.getByRole('button', { name: "Vérifier l'intégrité SHA-256" }).click();
      await page.getByText('Chaîne SHA-256 intacte (2 entrées).').waitFor(TRAVAIL);

      // Alter the first entry's details behind the application's back.
      await page.evaluate(async (nom) => {
        const db = await new Promise<IDBDatabase>((ok) => {
          const r = indexedDB.open(nom);
          r.onsuccess = () => ok(r.result);
        });
        const tx = db.transaction('journal', 'readwrite');
        const store = tx.objectStore('journal');
        const toutes = await new Promise<Record<string, unknown>[]>((ok) => {
          const r = store.getAll();
          r.onsuccess = () => ok(r.result);
        });
        const initiale = toutes.find((e) => e.action === 'INITIALISATION');
        store.put({ ...initiale, details: 'Pharmacie falsifiée' });
        await new Promise((ok) => (tx.oncomplete = ok));
        db.close();
      }, NOM_BASE);
      await laterale.getByRole('button', { name: 'Accueil' }).click();
      await laterale.getByRole('button', { name: 'Audit' }).click();
      await page.getByRole('button', { name: "Vérifier l'intégrité SHA-256" }).click();
      await page.getByText("Anomalie détectée à l'index 0.").waitFor(TRAVAIL);
    } finally {
      await navigateur.fermer();
    }
  });
});
