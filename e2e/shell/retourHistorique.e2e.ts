// The phone's back gesture (the browser history's back) and Escape go through
// the back registry on a phone-sized page: each closes the top thing only,
// the page and its session stay, and unsaved input keeps its confirmation.

import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { DELAI_ECRAN, TRAVAIL } from '../support/delais';
import { servirDist } from '../support/serveurs';
import { serveurEtChromium } from '../support/suite';
import { attendreEcran, premierDemarrage, surveillerErreurs } from '../shell/outils';

const ATTENTE = { timeout: DELAI_ECRAN };

/** The system back: the browser's own history navigation, as a phone's gesture does. */
async function retourSysteme(page: Page): Promise<void> {
  await page.goBack({ waitUntil: 'commit' });
}

describe('back gesture and Escape on a phone', () => {
  const suite = serveurEtChromium({ serveur: () => servirDist(), chromium: { viewport: { width: 360, height: 740 } } });

  it('closes the sheet, the dialog over the record, the form and the menu in turn; the page stays; unsaved input asks first', async () => {
    const page = await suite.navigateur.contexte.newPage();
    const erreurs = surveillerErreurs(page);
    await premierDemarrage(page, suite.serveur.url);
    const adresse = page.url();
    await page.getByRole('button', { name: 'Charger des exemples (5 modules)' }).click();
    await page.getByRole('button', { name: /Stock/ }).first().click();
    await attendreEcran(page, 'module');
    await expect.poll(() => page.locator('.talmeo-compte').textContent(), TRAVAIL).toBe('3 éléments (exemples)');

    // The action sheet of a row: the gesture closes it and nothing else.
    await page.getByRole('button', { name: /^Actions pour / }).first().click();
    const feuille = page.getByRole('dialog', { name: /^Actions — / });
    await feuille.waitFor(ATTENTE);
    await retourSysteme(page);
    await expect.poll(() => feuille.count(), ATTENTE).toBe(0);
    expect(await page.locator('.talmeo-espace').getAttribute('data-ecran')).toBe('module');

    // A dialog over the record view: Escape closes the dialog, the gesture then the record.
    await page.getByRole('button', { name: /^Actions pour / }).first().click();
    await feuille.getByRole('button', { name: 'Ouvrir la fiche détaillée' }).click();
    await page.locator('.talmeo-espace-module[data-vue="fiche"]').waitFor(ATTENTE);
    await page.locator('.talmeo-fiche').getByRole('button', { name: 'Supprimer' }).click();
    const suppression = page.getByRole('dialog', { name: 'Confirmer la suppression' });
    await suppression.waitFor(ATTENTE);
    await page.keyboard.press('Escape');
    await expect.poll(() => suppression.count(), ATTENTE).toBe(0);
    expect(await page.locator('.talmeo-espace-module').getAttribute('data-vue')).toBe('fiche');
    await retourSysteme(page);
    await expect.poll(() => page.locator('.talmeo-espace-module').getAttribute('data-vue'), ATTENTE).toBe('liste');

    // A form with unsaved input: the gesture asks, the gesture again keeps the input.
    await page.getByRole('button', { name: 'Ajouter Médicament en stock' }).click();
    await page.locator('#f-designation_med').fill('Paracétamol 500 mg');
    await retourSysteme(page);
    const confirmation = page.getByRole('dialog', { name: 'Modifications non enregistrées' });
    await confirmation.waitFor(ATTENTE);
    await retourSysteme(page);
    await expect.poll(() => confirmation.count(), ATTENTE).toBe(0);
    expect(await page.locator('#f-designation_med').inputValue()).toBe('Paracétamol 500 mg');
    await retourSysteme(page);
    await confirmation.getByRole('button', { name: 'Abandonner' }).click();
    await expect.poll(() => page.locator('.talmeo-espace-module').getAttribute('data-vue'), ATTENTE).toBe('liste');

    // The list: the gesture goes to the dashboard, still signed in on the same page.
    await retourSysteme(page);
    await attendreEcran(page, 'accueil');
    expect(page.url()).toBe(adresse);
    await page.getByRole('heading', { name: /^Tableau de bord — / }).waitFor(ATTENTE);

    // The "Plus" menu: the gesture closes it, so does Escape; Escape with nothing open does nothing.
    const boutonPlus = page.getByRole('navigation', { name: 'Navigation mobile' }).getByRole('button', { name: 'Plus' });
    await boutonPlus.click();
    const plus = page.getByRole('navigation', { name: 'Menu Plus' });
    await plus.waitFor(ATTENTE);
    await retourSysteme(page);
    await expect.poll(() => plus.count(), ATTENTE).toBe(0);
    await boutonPlus.click();
    await plus.waitFor(ATTENTE);
    await page.keyboard.press('Escape');
    await expect.poll(() => plus.count(), ATTENTE).toBe(0);
    await page.keyboard.press('Escape');
    expect(await page.locator('.talmeo-espace').getAttribute('data-ecran')).toBe('accueil');
    expect(erreurs).toEqual([]);
  });
});
