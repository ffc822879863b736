/**
 * The team screen in Chromium with a stand-in host (the collaboration
 * commands answered page-side): sharing, a collaborator with its invitation
 * and QR code, a change pulled by the 2-second cycle into the database and
 * the journal, device and account revocation. Screenshots at phone, tablet
 * and desktop widths in both themes go to /tmp/captures-equipe/.
 */
import jsQR from 'jsqr';
import { PNG } from 'pngjs';
import type { Page } from 'playwright-core';
import { describe, expect } from 'vitest';
import { dossierCaptures, TAILLES, unTestParTaille } from '../support/captures';
import { lireTable, premierDemarrage, surveillerErreurs } from '../shell/outils';
import { ouvrirEquipe } from './outilsPaquet';
import { DELAI_ECRAN } from '../support/delais';

/** Page-side stand-in for the host's collaboration commands. */
function hoteFactice() {
  const etat = {
    actif: false,
    revision: 1,
    file: [] as unknown[],
    publies: 0,
    sessions: [
      {
        token: 'a1b2c3d4e5'.repeat(6) + 'f0f0',
        compte_id: 'x',
        identifiant: 'caisse2',
        nom_complet: 'Awa Nkounkou',
        role: 'operateur',
        device_label: 'Tecno Spark 10',
        derniere_activite_ms: Date.UTC(2026, 10, 28, 8, 41, 7),
      },
    ] as Record<string, unknown>[],
    commandes: [] as string[],
  };
  const doc = () =>
    JSON.stringify({
      actif: etat.actif,
      ip: '192.168.1.23',
      port: 47820,
      url_base: etat.actif ? 'http://192.168.1.23:47820' : '',
      sessions: etat.actif ? etat.sessions : [],
      revision: etat.revision,
    });
  (window as unknown as { __hoteFactice: typeof etat }).__hoteFactice = etat;
  (window as unknown as { __TALMEO__: unknown }).__TALMEO__ = {
    core: {
      invoke: async (commande: string, args: Record<string, unknown>) => {
        etat.commandes.push(commande);
        switch (commande) {
          case 'demarrer_serveur_wifi':
            JSON.parse(String(args.snapshotJson));
            etat.actif = true;
            etat.revision += 1;
            return doc();
          case 'arreter_serveur_wifi':
            etat.actif = false;
            return null;
          case 'etat_serveur_wifi':
            return doc();
          case 'maj_snapshot_wifi':
            JSON.parse(String(args.snapshotJson));
            etat.publies += 1;
            etat.revision += 1;
            return JSON.stringify({ ok: true, revision: etat.revision });
          case 'tirer_mutations_wifi': {
            const mutations = etat.file;
            etat.file = [];
            return JSON.stringify({ mutations, comptes_maj: null, invitations_maj: null, sessions: etat.sessions, revision: etat.revision });
          }
          case 'revoquer_session_wifi':
            etat.sessions = etat.sessions.filter((s) => s.token !== args.token);
            return null;
          case 'ouvrir_url_externe':
            return null;
          default:
            throw new Error(`commande inconnue ${commande}`);
        }
      },
    },
  };
}

async function lireQr(page: Page): Promise<string> {
  const png = PNG.sync.read(await page.locator('.talmeo-equipe-qr img').screenshot());
  const lu = jsQR(new Uint8ClampedArray(png.data), png.width, png.height);
  return lu?.data ?? '';
}

describe("écran Équipe & Wi-Fi", () => {
  const DOSSIER = dossierCaptures('equipe');
  unTestParTaille(
    TAILLES,
    async ({ taille, navigateur, serveur }) => {
      await navigateur.contexte.addInitScript(hoteFactice);
      const page = await navigateur.contexte.newPage();
      const erreurs = surveillerErreurs(page);
      const capture = async (nom: string) => {
        for (const theme of ['clair', 'sombre']) {
          await page.evaluate((t) => document.documentElement.setAttribute('data-theme', t), theme);
          await page.screenshot({ path: `${DOSSIER}/${taille.nom}-${nom}-${theme}.png`, fullPage: true });
        }
        await page.evaluate(() => document.documentElement.setAttribute('data-theme', 'clair'));
      };
      const message = page.locator('[data-message-equipe]');

      await premierDemarrage(page, serveur.url);
      await ouvrirEquipe(page, taille.width);
      await expect.poll(() => page.getByLabel('N° WhatsApp').inputValue(), { timeout: DELAI_ECRAN }).toBe('+242 ');
      await capture('arrete');

      // A refused form keeps its values.
      await page.getByLabel('Nom complet *').fill('Awa Nkounkou');
      await page.getByLabel('Identifiant *').fill('  Caisse2 ');
      await page.getByLabel('Mot de passe *').fill('court');
      await page.getByLabel('PIN (6 chiffres) *').fill('12a34b56c7');
      await expect.poll(() => page.getByLabel('PIN (6 chiffres) *').inputValue(), { timeout: DELAI_ECRAN }).toBe('123456');
      await page.getByRole('button', { name: 'Créer le collaborateur' }).click();
      await expect.poll(() => message.textContent(), { timeout: DELAI_ECRAN }).toBe(
        "Saisissez le nom complet, l'identifiant, un mot de passe initial (6 caractères min.) et un PIN initial à 6 chiffres.",
      );
      await page.getByLabel('Mot de passe *').fill('secret1');
      await page.getByLabel('N° WhatsApp').fill('+242 06 123 45 67');
      await page.getByRole('button', { name: 'Créer le collaborateur' }).click();
      await expect
        .poll(() => message.textContent(), { timeout: 30_000 })
        .toMatch(/^Collaborateur créé \(premier accès protégé\)\. Invitation \d{6} valable 15 minutes prête\.$/);
      await expect.poll(() => page.getByLabel('Nom complet *').inputValue(), { timeout: DELAI_ECRAN }).toBe('');
      expect(await page.getByLabel('N° WhatsApp').inputValue()).toBe('+242 06 123 45 67');
      const code = String(await page.locator('.talmeo-equipe-invitation').getAttribute('data-code'));
      const lienLocal = `${serveur.url.replace(/\/+$/, '')}/rejoindre-equipe?invite=${code}`;
      await expect.poll(() => page.locator('[data-lien]').textContent(), { timeout: DELAI_ECRAN }).toBe(lienLocal);
      expect(await lireQr(page)).toBe(lienLocal);
      await expect.poll(() => page.locator('tr[data-identifiant="caisse2"]').textContent(), { timeout: DELAI_ECRAN }).toContain('À personnaliser');

      // Sharing on: the shown link follows the network address, the devices appear.
      await page.getByRole('button', { name: 'Activer le partage Wi-Fi local' }).click();
      await expect.poll(() => message.textContent(), { timeout: DELAI_ECRAN }).toBe(
        "Partage Wi-Fi local actif sur http://192.168.1.23:47820. Vos collaborateurs peuvent scanner le QR Code ou ouvrir le lien d'invitation.",
      );
      const lienReseau = `http://192.168.1.23:47820/rejoindre-equipe?invite=${code}`;
      await expect.poll(() => page.locator('[data-lien]').textContent(), { timeout: DELAI_ECRAN }).toBe(lienReseau);
      expect(await lireQr(page)).toBe(lienReseau);
      await page.getByText('Appareils secondaires connectés (1)').waitFor();
      await page.locator('.talmeo-equipe-partage').scrollIntoViewIfNeeded();
      await capture('actif');

      // A change accepted by the server reaches the database and journal within the 2-second cycle.
      await page.evaluate(() => {
        const h = (window as unknown as { __hoteFactice: { file: unknown[] } }).__hoteFactice;
        h.file.push({
          type: 'upsert',
          table: 'ventes_comptoir',
          op_uuid: 'op-e2e-1',
          record: { id: 'vente-wifi-1', op_uuid: 'op-e2e-1', version_enregistrement: 1, est_formation: false },
          utilisateur: 'caisse2',
        });
      });
      await expect
        .poll(async () => (await lireTable<{ id: string }>(page, 'ventes_comptoir')).map((f) => f.id), { timeout: 15_000 })
        .toContain('vente-wifi-1');
      const journal = await lireTable<{ utilisateur: string; cible: string }>(page, 'journal');
      expect(journal.filter((e) => e.cible === 'ventes_comptoir:vente-wifi-1').map((e) => e.utilisateur)).toEqual(['caisse2']);

      await page.getByRole('button', { name: 'Révoquer cet appareil' }).click();
      await expect.poll(() => message.textContent(), { timeout: DELAI_ECRAN }).toBe('Appareil « caisse2 (Tecno Spark 10) » déconnecté et révoqué immédiatement.');
      await page.getByText('Appareils secondaires connectés (0)').waitFor();

      await page.getByLabel("Code d'invitation").fill('12345');
      await page.getByRole('button', { name: "Valider l'invitation" }).click();
      await expect.poll(() => message.textContent(), { timeout: DELAI_ECRAN }).toBe("Saisissez le code d'invitation à 6 chiffres.");
      await page.getByLabel("Code d'invitation").fill(code);
      await page.getByRole('button', { name: "Valider l'invitation" }).click();
      await expect.poll(() => message.textContent(), { timeout: DELAI_ECRAN }).toBe(
        `Invitation ${code} vérifiée et validée pour Awa Nkounkou (caisse2). Ce collaborateur peut se connecter.`,
      );

      const ligne = page.locator('tr[data-identifiant="caisse2"]');
      await ligne.getByRole('button', { name: 'Révoquer' }).click();
      await expect.poll(() => message.textContent(), { timeout: DELAI_ECRAN }).toBe('Accès de caisse2 révoqué immédiatement.');
      await expect.poll(() => ligne.textContent(), { timeout: DELAI_ECRAN }).toContain('Révoqué');
      await capture('comptes');
      await ligne.getByRole('button', { name: 'Réactiver' }).click();
      await expect.poll(() => message.textContent(), { timeout: DELAI_ECRAN }).toBe('Compte caisse2 réactivé.');

      await page.getByRole('button', { name: 'Arrêter le partage Wi-Fi' }).click();
      await expect.poll(() => message.textContent(), { timeout: DELAI_ECRAN }).toBe('Partage Wi-Fi local arrêté. Aucun appareil secondaire ne peut plus se connecter.');
      expect(erreurs).toEqual([]);
    },
  );
});
