/**
 * Screenshots of a collaborator device for review (TALMEO_CAPTURES=1): the
 * Wi-Fi join screen (invitation, first access) and the banner online,
 * offline, with queued changes and with refused ones, at 360×740 and
 * 800×1000 in both themes, into /tmp/captures-rejoindre/. The page comes from
 * the built front end on a non-secure origin; the main device's API is
 * played by the test so that each state can be shown on demand.
 */
import { pbkdf2Sync } from 'node:crypto';
import { describe, expect } from 'vitest';
import type { Page } from 'playwright-core';
import { json, simulerApi, type RequeteRecue, type Reponse } from '../support/apiSimulee';
import { dossierCaptures, TABLETTE, TELEPHONE, unTestParTaille } from '../support/captures';
import { TRAVAIL, DELAI_ECRAN } from '../support/delais';

const TAILLES = [TELEPHONE, TABLETTE];

const empreinte = (secret: string) => pbkdf2Sync(secret, Buffer.alloc(16), 600_000, 32, 'sha256').toString('hex');
/** The digests the simulated main device holds: first access with PIN 123456 and "secret1". */
const EMPREINTES: Record<string, string> = { caisse2: empreinte('123456') + empreinte('secret1') };

const COMPTE = { id: 'c1', identifiant: 'caisse2', nom_complet: 'Awa Nkounkou', role: 'gestionnaire', actif: true, premier_acces: false };
const STRUCTURE = { nomOrganisme: 'Pharmacie du Plateau' };
const vente = (n: number, client: string) => ({
  id: `v${n}`,
  op_uuid: `o${n}`,
  numero_vente: `VTE-0${n}`,
  date_vente: '12/12/2026',
  code_produit: 'MED-XOV-002',
  type_delivrance: 'Vente comptoir directe',
  nom_client: client,
  prescripteur: 'Conseil officinal',
  quantite: n,
  prix_unitaire: 1500,
  montant_total: 1500 * n,
  montant_verse: 1500 * n,
  reste_a_payer: 0,
  statut: 'Encaissé',
  version_enregistrement: 1,
  cree_le: `2026-12-12T0${n}:00:00.000Z`,
  modifie_le: `2026-12-12T0${n}:00:00.000Z`,
});
const TABLES = { ventes_comptoir: [vente(1, 'Mme Okemba'), vente(2, 'M. Bouanga')] };

/** The main device's API, in the state the test chooses. */
class ApiSimulee {
  horsLigne = false;
  /** Only the changes fail to get through (the copy is still read). */
  envoisCoupes = false;
  refus = false;
  repondre(r: RequeteRecue): Reponse {
    if (r.chemin === '/api/wifi/info') {
      return json(200, { ok: true, mode_principal: true, app_nom: 'TALMEO Verolan', app_version: '1.0.1', structure_nom: 'Pharmacie du Plateau', revision: 3 });
    }
    if (this.horsLigne) return 'reseau';
    switch (r.chemin.split('?')[0]) {
      case '/api/wifi/rejoindre':
        return json(200, { ok: true, identifiant: 'caisse2', nom_complet: 'Awa Nkounkou', sel_hex: '0'.repeat(32), a_mot_de_passe: true, premier_acces: true });
      case '/api/wifi/defi':
        return json(200, { ok: true, expire_le_ms: Date.now() + 60_000 });
      case '/api/wifi/salt':
        return json(200, { ok: true, sel_hex: '0'.repeat(32), a_mot_de_passe: true, premier_acces: false });
      case '/api/wifi/changer-acces':
        return json(200, { ok: true, compte: COMPTE, sessions_fermees: 1 });
      case '/api/wifi/login':
        return json(200, { ok: true, token: 'a'.repeat(64), compte: COMPTE, structure: STRUCTURE });
      case '/api/wifi/snapshot':
        return json(200, { ok: true, revision: 3, compte: COMPTE, structure: STRUCTURE, tables: TABLES });
      case '/api/wifi/mutate':
        if (this.envoisCoupes) return 'reseau';
        if (this.refus) return json(403, { ok: false, erreur: 'Rôle Lecteur : modification refusée.' });
        return json(200, { ok: true, revision: 4 });
      default:
        return json(404, { ok: false, erreur: 'Route inconnue.' });
    }
  }
}

/** Three changes made offline, as the queue stores them. */
const FILE = ['HL-1', 'HL-2', 'HL-3'].map((client, i) => ({
  op_uuid: `q${i}`,
  type: 'upsert',
  table: 'ventes_comptoir',
  record: { ...vente(i + 3, client), id: `h${i}`, numero_vente: client, modifie_le: `2026-12-13T1${i}:00:00.000Z` },
  cree_le: `2026-12-13T1${i}:00:00.000Z`,
}));

describe('captures du téléphone collaborateur', () => {
  const DOSSIER = dossierCaptures('rejoindre');
  unTestParTaille(
    TAILLES,
    async ({ taille, navigateur, serveur }) => {
      const page = await navigateur.contexte.newPage();
      const erreurs: string[] = [];
      page.on('pageerror', (e) => erreurs.push(e.message));
      const api = new ApiSimulee();
      // The simulated main device signs in with the digests the page computes from what the
      // screens type (PIN 123456 or 654321 with their passwords, salt of zeros).
      await simulerApi(page, (r) => api.repondre(r), { prs: (identifiant) => EMPREINTES[identifiant] ?? '' });
      const deuxThemes = async (nom: string, page: Page) => {
        await page.evaluate(() => document.fonts.ready.then(() => undefined));
        for (const theme of ['clair', 'sombre']) {
          await page.evaluate((t) => document.documentElement.setAttribute('data-theme', t), theme);
          await page.screenshot({ path: `${DOSSIER}/${taille.nom}-${nom}-${theme}.png` });
        }
        await page.evaluate(() => document.documentElement.setAttribute('data-theme', 'clair'));
      };
      const banniere = () => page.getByTestId('banniere-collaborateur').textContent();

      await page.goto(`http://talmeo.lan:${serveur.port}/?invite=042917`);
      await page.getByRole('heading', { name: "Rejoindre l'équipe" }).waitFor();
      await deuxThemes('rejoindre-invitation', page);
      await page.getByRole('button', { name: "Valider le code d'invitation" }).click();
      await page.getByLabel('Nouveau PIN (6 chiffres) *').waitFor();
      await page.getByLabel('Mot de passe initial (remis par le Propriétaire) *').fill('secret1');
      await page.getByLabel('Code PIN initial à 6 chiffres *').fill('123456');
      await deuxThemes('rejoindre-premier-acces', page);
      await page.getByLabel('Nouveau mot de passe personnel (6+ car.) *').fill('motdepasse2');
      await page.getByLabel('Confirmer le nouveau mot de passe *').fill('motdepasse2');
      await page.getByLabel('Nouveau PIN (6 chiffres) *').fill('654321');
      await page.getByLabel('Confirmer le nouveau PIN *').fill('654321');
      await page.getByRole('button', { name: "Enregistrer mes accès et ouvrir l'application" }).click();
      await page.getByRole('button', { name: 'Authentification sécurisée...' }).waitFor();
      await deuxThemes('rejoindre-hachage', page);
      await page.getByRole('heading', { name: /^Tableau de bord — Pharmacie du Plateau/ }).waitFor(TRAVAIL);
      await expect.poll(() => banniere(), { timeout: DELAI_ECRAN }).toBe('Connecté au Wi-Fi équipe · Awa Nkounkou (Gestionnaire)');
      await deuxThemes('banniere-en-ligne', page);

      api.horsLigne = true;
      await page.getByRole('button', { name: 'Synchroniser' }).click();
      await expect.poll(() => banniere(), { timeout: DELAI_ECRAN }).toBe('Hors ligne (brouillons locaux actifs) · Awa Nkounkou (Gestionnaire)');
      expect(await page.getByTestId('mode-collaborateur').textContent()).toBe('Hors ligne');
      await deuxThemes('banniere-hors-ligne', page);

      // Three changes waiting (kept across a reload): the banner counts them and the list shows them first.
      await page.evaluate((file) => localStorage.setItem('talmeo-wifi-offline-queue', JSON.stringify(file)), FILE);
      api.horsLigne = false;
      api.envoisCoupes = true;
      await page.reload();
      await page.getByRole('heading', { name: /^Tableau de bord — Pharmacie du Plateau/ }).waitFor(TRAVAIL);
      await expect.poll(() => page.getByTestId('total-enregistrements').textContent(), { timeout: DELAI_ECRAN }).toBe('5');
      await page.getByRole('button', { name: 'Synchroniser' }).click();
      await expect.poll(() => banniere(), { timeout: DELAI_ECRAN }).toBe('Hors ligne (brouillons locaux actifs) · Awa Nkounkou (Gestionnaire) · 3 opération(s) en attente');
      await deuxThemes('banniere-file', page);
      await page.locator('.talmeo-tuile-module', { hasText: 'Ventes' }).click();
      await page.locator('tr', { hasText: 'HL-3' }).waitFor();
      await deuxThemes('liste-file', page);

      // Back online, the main device refuses them: the banner says how many and why.
      api.envoisCoupes = false;
      api.refus = true;
      await page.getByRole('button', { name: 'Synchroniser' }).click();
      await page.getByRole('alert').filter({ hasText: "3 opération(s) en attente refusée(s) par l'appareil maître : Rôle Lecteur : modification refusée." }).waitFor();
      await expect.poll(() => banniere(), { timeout: DELAI_ECRAN }).toBe('Connecté au Wi-Fi équipe · Awa Nkounkou (Gestionnaire)');
      await deuxThemes('banniere-refus', page);

      // Changing one's PIN from the main menu.
      await page.getByRole('button', { name: 'Menu principal' }).click();
      await page.getByRole('button', { name: 'Modifier mon PIN' }).click();
      await page.getByRole('dialog', { name: 'Modifier mon PIN' }).waitFor();
      await deuxThemes('modifier-pin', page);
      await page.getByLabel('Code PIN actuel *').fill('654321');
      await page.getByLabel('Mot de passe actuel *').fill('motdepasse2');
      await page.getByLabel('Nouveau PIN (6 chiffres) *').fill('111111');
      await page.getByLabel('Confirmer le nouveau PIN *').fill('111112');
      await page.getByRole('button', { name: 'Enregistrer mon nouveau PIN' }).click();
      await page.getByText('La confirmation du nouveau PIN ne correspond pas.').waitFor();
      await deuxThemes('modifier-pin-erreur', page);
      await page.getByLabel('Confirmer le nouveau PIN *').fill('111111');
      await page.getByRole('button', { name: 'Enregistrer mon nouveau PIN' }).click();
      await page.getByText('Vos accès ont été modifiés.', { exact: false }).waitFor(TRAVAIL);
      await deuxThemes('modifier-pin-fait', page);
      await page.getByRole('button', { name: 'Fermer', exact: true }).click();

      await page.getByRole('button', { name: 'Déconnexion' }).click();
      await page.getByText("Vous avez été déconnecté de l'équipe.").waitFor();
      await deuxThemes('rejoindre-deconnecte', page);
      expect(erreurs).toEqual([]);
    },
    { args: ['--host-resolver-rules=MAP talmeo.lan 127.0.0.1'] },
  );
});
