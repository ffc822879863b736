/**
 * Waiting synchronisation conflicts on the main device, in Chromium with its
 * real IndexedDB: kept in `meta` across reloads, shown behind the header's
 * button, settled through the dialog (record written one version above,
 * journal entry), deferred with "Reporter" or the back request.
 */
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { TRAVAIL, DELAI_ECRAN } from '../support/delais';
import { lancerChromium, type Navigateur } from '../support/navigateur';
import { servirDist, type Serveur } from '../support/serveurs';
import { premierDemarrage, surveillerErreurs } from '../shell/outils';
import { conflitsStockes, deuxConflits, entreesJournal, lireVente, semerConflits } from './outils';

describe('conflits en attente (appareil principal)', () => {
  let serveur: Serveur;
  let navigateur: Navigateur;
  // One page for both cases: the second goes on from the first's signed-in session and kept conflict.
  let page: Page;
  beforeAll(async () => {
    serveur = await servirDist();
    navigateur = await lancerChromium();
    page = await navigateur.contexte.newPage();
  });
  afterAll(async () => {
    await navigateur?.fermer();
    await serveur?.fermer();
  });

  it('two kept conflicts: one settled "local", one deferred, still there after a reload', async () => {
    const erreurs = surveillerErreurs(page);
    await premierDemarrage(page, serveur.url, 'Patron');
    // Nothing waits: no strip.
    expect(await page.locator('.talmeo-banniere-conflits').count()).toBe(0);

    const [paquet, wifi] = deuxConflits();
    await semerConflits(page, [paquet, wifi]);
    await page.reload();
    const bouton = (n: number) => page.getByRole('button', { name: `${n} conflit(s) à arbitrer` });
    await bouton(2).waitFor(TRAVAIL);
    // Kept conflicts wait for the user: the dialog does not open by itself.
    expect(await page.getByRole('dialog').count()).toBe(0);

    await bouton(2).click();
    const dialogue = page.getByRole('dialog', { name: 'Résolution de conflit de synchronisation' });
    await expect.poll(() => dialogue.locator('h2').textContent(), { timeout: DELAI_ECRAN }).toBe('Conflit de synchronisation (2 restants)');
    expect(await dialogue.locator('.talmeo-conflits-fiche').textContent()).toBe(
      'Module : Ventes comptoir, ordonnances et conseils · Fiche 6f1c2a9e-4b7 · Conflit paquet local (.json)',
    );
    const surlignees = await dialogue.locator('tr.talmeo-conflit-differe th').allTextContents();
    expect(surlignees).toEqual(['Médecin / Conseil', 'Quantité', 'Encaissé client', 'Conseil pharmacien & posologie']);

    await dialogue.getByRole('button', { name: 'Garder ma version locale' }).click();
    await expect.poll(() => dialogue.locator('h2').textContent(), TRAVAIL).toBe('Conflit de synchronisation (1 restant)');
    expect(await dialogue.locator('.talmeo-conflits-fiche').textContent()).toContain('Conflit Wi-Fi (HTTP 409)');
    // The busy line gives way to the report once the choice is applied.
    await expect.poll(() => dialogue.locator('[role="status"]').textContent(), TRAVAIL).toBe('Conflit résolu sur 6f1c2a9e-4 (version locale conservée).');

    const ecrite = await lireVente(page, paquet.id);
    expect(ecrite).toMatchObject({ nom_client: 'Mme Okemba Laure', prescripteur: 'Dr Mbemba', quantite: 2, version_enregistrement: 5 });
    expect(ecrite?.op_uuid).not.toBe('op-local-4');
    expect(ecrite).not.toHaveProperty('observations');
    expect(await entreesJournal(page, 'CONFLIT_RESOLU_LOCAL')).toMatchObject([
      { utilisateur: 'Patron', cible: `ventes_comptoir:${paquet.id}`, details: 'version=5' },
    ]);

    // "Reporter" closes and keeps the other conflict.
    await dialogue.getByRole('button', { name: 'Reporter' }).click();
    await dialogue.waitFor({ state: 'detached' });
    await bouton(1).waitFor();
    expect((await conflitsStockes(page)).map((c) => c.id)).toEqual([wifi.id]);

    await page.reload();
    await bouton(1).waitFor(TRAVAIL);
    expect(await page.getByRole('dialog').count()).toBe(0);
    expect(erreurs).toEqual([]);
  });

  it('the back request closes the dialog over a record sheet and leaves both the sheet and the conflicts', async () => {
    const bouton = page.getByRole('button', { name: '1 conflit(s) à arbitrer' });
    await bouton.waitFor(TRAVAIL);
    await page.locator('.talmeo-lateral-entree[title^="Ventes comptoir"]').click();
    await page.locator('.talmeo-espace[data-ecran="module"]').waitFor();
    // The record sheet is open underneath: the back request must close the dialog only.
    await page.getByRole('button', { name: 'Ouvrir' }).first().click();
    const fiche = page.locator('section.talmeo-fiche');
    await fiche.waitFor();
    await bouton.click();
    const dialogue = page.getByRole('dialog', { name: 'Résolution de conflit de synchronisation' });
    await dialogue.waitFor();
    await page.evaluate(() => window.dispatchEvent(new Event('talmeo-back')));
    await dialogue.waitFor({ state: 'detached' });
    expect(await page.locator('.talmeo-espace').getAttribute('data-ecran')).toBe('module');
    expect(await fiche.isVisible()).toBe(true);
    await bouton.waitFor();
    expect(await conflitsStockes(page)).toHaveLength(1);
  });
});
