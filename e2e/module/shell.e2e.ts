// The module workspace inside the real application (built page, real shell):
// reached through the navigation, with the shell's back routing and its leave
// protection.

import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { capturerPage } from '../support/captures';
import { TRAVAIL, DELAI_ECRAN } from '../support/delais';
import { lancerChromium } from '../support/navigateur';
import { servirDist, type Serveur } from '../support/serveurs';
import { attendreEcran, premierDemarrage, surveillerErreurs } from '../shell/outils';

describe('module workspace inside the application', () => {
  let serveur: Serveur;
  beforeAll(async () => {
    serveur = await servirDist();
  });
  afterAll(async () => {
    await serveur?.fermer();
  });

  it('lists a module, protects a form being filled, and lets a back request close the picker first', async () => {
    const navigateur = await lancerChromium({ viewport: { width: 1280, height: 800 } });
    try {
      const page = await navigateur.contexte.newPage();
      const erreurs = surveillerErreurs(page);
      await premierDemarrage(page, serveur.url);
      await page.getByRole('button', { name: 'Charger des exemples (5 modules)' }).click();
      await page.getByRole('button', { name: /Stock médicaments, lots et péremptions/ }).first().click();
      await attendreEcran(page, 'module');
      await expect.poll(() => page.locator('.talmeo-compte').textContent(), TRAVAIL).toBe('3 éléments (exemples)');
      await expect.poll(() => page.locator('.talmeo-carte-valeur').allTextContents(), { timeout: DELAI_ECRAN }).toEqual(['270 100 FCFA', '1', '1', '3']);
      await capturerPage(page, 'module', 'application-1280');

      await page.getByRole('button', { name: 'Ajouter Médicament en stock' }).click();
      await page.locator('#f-designation_med').fill('Ibuprofène 400 mg');
      await page.getByRole('button', { name: 'Ouvrir le calendrier pour Date péremption' }).click();
      await page.locator('.talmeo-cal-popover').waitFor();
      await page.evaluate("window.dispatchEvent(new Event('talmeo-back'))");
      await expect.poll(() => page.locator('.talmeo-cal-popover').count(), { timeout: DELAI_ECRAN }).toBe(0);
      await expect.poll(() => page.locator('#f-designation_med').inputValue(), { timeout: DELAI_ECRAN }).toBe('Ibuprofène 400 mg');

      // Leaving for another module while the form holds changes asks first and keeps the input.
      await page.getByRole('button', { name: /Ventes comptoir, ordonnances et conseils/ }).first().click();
      await page.getByRole('button', { name: 'Continuer la saisie' }).click();
      await expect.poll(() => page.locator('#f-designation_med').inputValue(), { timeout: DELAI_ECRAN }).toBe('Ibuprofène 400 mg');
      await attendreEcran(page, 'module');

      // The back request reaches the workspace: its own leave confirmation, then "Abandonner".
      await page.evaluate("window.dispatchEvent(new Event('talmeo-back'))");
      await page.getByRole('dialog', { name: 'Modifications non enregistrées' }).getByRole('button', { name: 'Abandonner' }).click();
      await page.getByRole('searchbox', { name: 'Rechercher dans Stock médicaments, lots et péremptions' }).waitFor();
      expect(erreurs).toEqual([]);
    } finally {
      await navigateur.fermer();
    }
  });
});
