/**
 * Screenshots of the card "Sauvegardes automatiques" (off, then on with a
 * failed backup) and of the dashboard's backup lines, at phone, tablet and
 * desktop widths in both themes, written to /tmp/captures-sauvegardes-auto/.
 * A stand-in host answers the backup commands as the Windows program would.
 */
import type { Page } from 'playwright-core';
import { describe, expect } from 'vitest';
import { dossierCaptures, TAILLES, unTestParTaille } from '../support/captures';
import { DELAI_TRAVAIL } from '../support/delais';
import { premierDemarrage, surveillerErreurs } from '../shell/outils';
import { ouvrirParametres } from './outils';

async function installerHoteSauvegarde(page: Page): Promise<void> {
  await page.addInitScript(() => {
    let cle = false;
    const etat = (plus: Record<string, unknown> = {}) =>
      JSON.stringify({
        dossier: 'E:\\Sauvegardes TALMEO',
        dossierParDefaut: false,
        cleEnregistree: cle,
        protection: 'protégée par Windows pour votre seul compte utilisateur (DPAPI)',
        ...plus,
      });
    (window as unknown as Record<string, unknown>).__TALMEO__ = {
      core: {
        invoke: async (commande: string) => {
          switch (commande) {
            case 'etat_sauvegarde_automatique':
              return etat();
            case 'enregistrer_cle_sauvegarde':
              cle = true;
              return etat();
            case 'lire_cle_sauvegarde':
              return JSON.stringify({ sel: '00'.repeat(16), cle: '11'.repeat(32) });
            case 'ecrire_sauvegarde_automatique':
              throw new Error('Sauvegarde automatique impossible : dossier introuvable (E:\\Sauvegardes TALMEO), clé USB ou disque débranché ?');
            case 'etat_serveur_wifi':
              return JSON.stringify({ actif: false, ip: '127.0.0.1', port: 47820, url_base: '', sessions: [], revision: 0 });
            default:
              return true;
          }
        },
      },
    };
  });
}

describe('captures des sauvegardes automatiques', () => {
  const DOSSIER = dossierCaptures('sauvegardes-auto');
  unTestParTaille(TAILLES, async ({ taille, navigateur, serveur }) => {
    const page = await navigateur.contexte.newPage();
    const erreurs = surveillerErreurs(page);
    await installerHoteSauvegarde(page);
    await premierDemarrage(page, serveur.url);
    const panneau = page.locator('section.talmeo-alertes');
    const carte = page.locator('#parametres-sauvegardes');
    const capturer = async (nom: string, zone: typeof panneau) => {
      for (const theme of ['clair', 'sombre']) {
        await page.evaluate((t) => document.documentElement.setAttribute('data-theme', t), theme);
        await zone.screenshot({ path: `${DOSSIER}/${taille.nom}-${nom}-${theme}.png` });
      }
    };
    await panneau.locator('li[data-genre=sauvegardeAucune]').waitFor({ timeout: DELAI_TRAVAIL });
    await capturer('tableau-aucune', panneau);

    await ouvrirParametres(page);
    await carte.getByText('Dossier : E:\\Sauvegardes TALMEO').waitFor();
    await capturer('carte-desactivee', carte);
    await carte.getByLabel('Phrase secrète de sauvegarde *').fill('phrase de la pharmacie');
    await carte.getByLabel('Confirmer cette phrase secrète *').fill('phrase de la pharmacie');
    await carte.getByRole('button', { name: 'Activer les sauvegardes automatiques' }).click();
    await carte.getByRole('button', { name: 'Sauvegarder maintenant' }).click({ timeout: DELAI_TRAVAIL });
    await carte.locator('[data-echec-sauvegarde-auto]').waitFor({ timeout: DELAI_TRAVAIL });
    await capturer('carte-echec', carte);

    // The side bar's "Accueil", or the context bar's on phones.
    const laterale = page.getByRole('navigation', { name: 'Navigation principale' }).getByRole('button', { name: 'Accueil' });
    if (await laterale.isVisible()) await laterale.click();
    else await page.locator('.talmeo-bouton-contexte', { hasText: 'Accueil' }).click();
    await panneau.locator('li[data-genre=sauvegardeEchec]').waitFor({ timeout: DELAI_TRAVAIL });
    await capturer('tableau-echec', panneau);
    expect(erreurs).toEqual([]);
  });
});
