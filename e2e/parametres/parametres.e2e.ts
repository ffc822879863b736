/**
 * Settings screen in Chromium: encrypted backup through the host entry point
 * and its restore on a fresh profile, the country and currency, live identity
 * edits, images (scaled down) and the way back to handwritten signatures.
 */
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { lancerChromium, type Navigateur } from '../support/navigateur';
import { servirDist, type Serveur } from '../support/serveurs';
import { premierDemarrage, surveillerErreurs } from '../shell/outils';
import { choisirImageDessinee, fichiersHote, installerHoteEssai, ouvrirParametres, structureStockee } from './outils';
import { DELAI_ECRAN } from '../support/delais';
import { NOM_BASE } from '../shell/outils';
import { dechiffrerSauvegarde } from '../../web/engine/sauvegarde';

const LONG = { timeout: 60_000 };
const PHRASE = 'sésame du Plateau';

let serveur: Serveur;
beforeAll(async () => {
  serveur = await servirDist();
});
afterAll(async () => {
  await serveur?.fermer();
});

async function nouvellePage(navigateur: Navigateur): Promise<{ page: Page; erreurs: string[] }> {
  const page = await navigateur.contexte.newPage();
  const erreurs = surveillerErreurs(page);
  await installerHoteEssai(page);
  await premierDemarrage(page, serveur.url);
  return { page, erreurs };
}

const total = (page: Page) => page.getByTestId('total-enregistrements').textContent();

describe('encrypted backup', () => {
  it('exports through the host and restores on a fresh profile: five modules and the profile', async () => {
    const source = await lancerChromium();
    const cible = await lancerChromium();
    try {
      const { page, erreurs } = await nouvellePage(source);
      await page.getByRole('button', { name: 'Charger des exemples (5 modules)' }).click();
      await expect.poll(() => total(page), LONG).not.toBe('0');
      const nombre = Number(await total(page));
      await ouvrirParametres(page);
      await page.getByLabel('Entreprise *').fill('Pharmacie Ngoma');
      await page.getByLabel('Pays & devise').selectOption('CD');
      await page.getByRole('button', { name: "Enregistrer l'identité" }).click();
      await page.getByText('Identité et préférences documentaires enregistrées.').waitFor();

      await page.getByRole('button', { name: 'Exporter sauvegarde AES-256-GCM' }).click();
      const dialogue = page.getByRole('dialog', { name: 'Sauvegarde chiffrée AES-256-GCM' });
      await dialogue.getByRole('heading', { name: 'Exporter une sauvegarde chiffrée' }).waitFor();
      await dialogue.getByText('Chiffrement local AES-256-GCM (PBKDF2 600 000 itérations). Conservez soigneusement cette phrase secrète.').waitFor();
      await dialogue.getByLabel('Phrase secrète *', { exact: true }).fill('abcde');
      await dialogue.getByRole('button', { name: 'Chiffrer et enregistrer' }).click();
      await dialogue.getByText('La phrase secrète doit contenir au moins 6 caractères.').waitFor();
      expect(await fichiersHote(page)).toEqual([]);
      // A typo in the second entry saves nothing.
      await dialogue.getByLabel('Phrase secrète *', { exact: true }).fill(PHRASE);
      await dialogue.getByLabel('Confirmer la phrase secrète *').fill(`${PHRASE}x`);
      await dialogue.getByRole('button', { name: 'Chiffrer et enregistrer' }).click();
      await dialogue.getByText('Les deux phrases secrètes ne correspondent pas.').waitFor();
      expect(await fichiersHote(page)).toEqual([]);
      await dialogue.getByLabel('Confirmer la phrase secrète *').fill(PHRASE);
      await dialogue.getByRole('button', { name: 'Chiffrer et enregistrer' }).click();
      const message = page.getByRole('status').filter({ hasText: 'Sauvegarde chiffrée AES-256-GCM créée.' });
      await message.waitFor(LONG);
      await dialogue.waitFor({ state: 'detached' });
      const [fichier] = await fichiersHote(page);
      expect(fichier.nomFichier).toMatch(/^xov-sauvegarde-\d{13}\.talmeo\.json$/);
      expect(fichier.ouvrirApres).toBe(false);
      expect(await message.textContent()).toContain(
        `Sauvegarde chiffrée AES-256-GCM créée. Fichier enregistré dans : /home/pharma/Documents/TALMEO Verolan/${fichier.nomFichier}`,
      );
      const texte = Buffer.from(fichier.contenuBase64, 'base64').toString('utf8');
      const conteneur = JSON.parse(texte);
      expect(Object.keys(conteneur)).toEqual(['version', 'algorithme', 'kdf', 'iterations', 'sel', 'iv', 'donnees']);
      expect(texte).not.toContain('Ngoma');
      expect(erreurs).toEqual([]);

      // Another device: its own owner, default profile, no records.
      const autre = await nouvellePage(cible);
      const p2 = autre.page;
      expect(await total(p2)).toBe('0');
      await ouvrirParametres(p2);
      const choisir = () => p2.getByLabel('Restaurer sauvegarde').setInputFiles({ name: fichier.nomFichier, mimeType: 'application/json', buffer: Buffer.from(texte) });
      await choisir();
      const d2 = p2.getByRole('dialog', { name: 'Sauvegarde chiffrée AES-256-GCM' });
      await d2.getByRole('heading', { name: 'Restaurer une sauvegarde chiffrée' }).waitFor();
      await d2.getByLabel('Phrase secrète *').fill('mauvaise phrase');
      await d2.getByRole('button', { name: 'Déchiffrer et restaurer' }).click();
      await d2.getByText('Phrase secrète incorrecte ou fichier de sauvegarde invalide.').waitFor(LONG);
      await d2.getByRole('button', { name: 'Annuler' }).click();
      await d2.waitFor({ state: 'detached' });
      // The picker was reset: the same file can be chosen again.
      await choisir();
      // The device holds one record of its own: the restore says what it replaces and waits.
      await p2.evaluate(async (nom) => {
        const db = await new Promise<IDBDatabase>((ok, ko) => {
          const r = indexedDB.open(nom);
          r.onsuccess = () => ok(r.result);
          r.onerror = () => ko(r.error);
        });
        await new Promise((ok, ko) => {
          const tx = db.transaction('ventes_comptoir', 'readwrite');
          tx.objectStore('ventes_comptoir').put({ id: 'vente-locale', op_uuid: 'op-l', version_enregistrement: 1, nom_client: 'Locale', est_exemple: false, est_formation: false });
          tx.oncomplete = ok;
          tx.onerror = () => ko(tx.error);
        });
        db.close();
      }, NOM_BASE);
      await d2.getByLabel('Phrase secrète *').fill(PHRASE);
      await d2.getByRole('button', { name: 'Déchiffrer et restaurer' }).click();
      await d2
        .getByText(
          `Les fiches de 5 module(s) de cet appareil seront remplacées par les ${nombre} fiche(s) de la sauvegarde. Une sauvegarde de sécurité des données actuelles sera d’abord enregistrée dans Documents avec la même phrase secrète.`,
        )
        .waitFor(LONG);
      expect(await fichiersHote(p2)).toEqual([]);
      await d2.getByRole('button', { name: 'Confirmer la restauration' }).click();
      await p2.getByText(`Sauvegarde restaurée : 5 module(s), ${nombre} fiche(s).`).waitFor(LONG);
      await expect.poll(() => p2.getByLabel('Entreprise *').inputValue(), { timeout: DELAI_ECRAN }).toBe('Pharmacie Ngoma');
      expect((await structureStockee(p2))?.devise).toBe('CDF');
      // The safety copy of what the device held, saved before the restore, opens with the same passphrase.
      const [securite] = await fichiersHote(p2);
      expect(securite.nomFichier).toMatch(/^xov-sauvegarde-\d{13}\.talmeo\.json$/);
      const copie = (await dechiffrerSauvegarde(Buffer.from(securite.contenuBase64, 'base64').toString('utf8'), PHRASE)) as Record<string, { id: string }[]>;
      expect(copie.ventes_comptoir.map((f) => f.id)).toEqual(['vente-locale']);
      await p2.getByRole('navigation', { name: 'Navigation principale' }).getByRole('button', { name: 'Accueil' }).click();
      await p2.getByRole('heading', { name: 'Tableau de bord — Pharmacie Ngoma' }).waitFor();
      await expect.poll(() => total(p2), LONG).toBe(String(nombre));
      expect(autre.erreurs).toEqual([]);
    } finally {
      await source.fermer();
      await cible.fermer();
    }
  });
});

describe('identity and images', () => {
  let navigateur: Navigateur;
  let page: Page;
  let erreurs: string[];
  beforeAll(async () => {
    navigateur = await lancerChromium();
    ({ page, erreurs } = await nouvellePage(navigateur));
  });
  afterAll(async () => {
    await navigateur?.fermer();
  });

  it('country sets the currency everywhere and replaces custom mentions', async () => {
    await ouvrirParametres(page);
    const mentions = page.getByLabel('Mentions en-tête A4');
    await mentions.fill('Mes mentions à moi');
    await page.getByLabel('Pays & devise').selectOption({ label: 'République démocratique du Congo (+243 — CDF)' });
    expect(await mentions.inputValue()).toBe('République démocratique du Congo\nDevise : CDF (CDF)');
    await page.getByRole('button', { name: "Enregistrer l'identité" }).click();
    await page.getByText('Identité et préférences documentaires enregistrées.').waitFor();
    expect(await structureStockee(page)).toMatchObject({ paysCode: 'CD', devise: 'CDF' });
    await page.getByRole('navigation', { name: 'Navigation principale' }).getByRole('button', { name: 'Accueil' }).click();
    await page.getByText('République démocratique du Congo · CDF', { exact: false }).first().waitFor();

    await ouvrirParametres(page);
    await page.getByLabel('Pays & devise').selectOption('SN');
    expect(await page.getByLabel('Mentions en-tête A4').inputValue()).toBe('Sénégal\nDevise : FCFA (XOF)');
    await page.getByRole('button', { name: "Enregistrer l'identité" }).click();
    await page.getByText('Identité et préférences documentaires enregistrées.').waitFor();
    expect(await structureStockee(page)).toMatchObject({ paysCode: 'SN', devise: 'FCFA', mentionsDroite: 'Sénégal\nDevise : FCFA (XOF)' });
  });

  it('an unsaved name shows on the dashboard at once and is gone after a reload', async () => {
    await ouvrirParametres(page);
    const stocke = String((await structureStockee(page))?.nomOrganisme);
    await page.getByLabel('Entreprise *').fill('Officine Provisoire');
    await page.getByRole('navigation', { name: 'Navigation principale' }).getByRole('button', { name: 'Accueil' }).click();
    await page.getByRole('heading', { name: 'Tableau de bord — Officine Provisoire' }).waitFor();
    await page.reload();
    await page.getByRole('heading', { name: `Tableau de bord — ${stocke}` }).waitFor(LONG);
  });

  it('importing a signature ticks it; a large image is stored scaled down; back to handwriting keeps the images', async () => {
    await ouvrirParametres(page);
    await choisirImageDessinee(page, 'Importer ma signature', 300, 120, 'image/png');
    await page.getByText('Visuel importé et activé pour vos documents A4.').waitFor(LONG);
    expect(await page.getByLabel('Apposer ma signature').isChecked()).toBe(true);
    await page.getByRole('img', { name: 'Aperçu signature' }).waitFor();

    await page.getByRole('button', { name: 'Fermer' }).click();
    await choisirImageDessinee(page, 'Importer mon cachet', 4000, 3000, 'image/jpeg');
    await page.getByText('Visuel importé et activé pour vos documents A4.').waitFor(LONG);
    const cachet = String((await structureStockee(page))?.cachetDataUrl);
    expect(cachet.startsWith('data:image/jpeg;base64,')).toBe(true);
    expect(cachet.length).toBeLessThan(400_000);
    const dimensions = await page.evaluate(async (src) => {
      const image = new Image();
      image.src = src;
      await image.decode();
      return [image.naturalWidth, image.naturalHeight];
    }, cachet);
    expect(dimensions).toEqual([800, 600]);

    await page.getByLabel('Afficher mon logo sur les PDF').check();
    await page.getByRole('button', { name: 'Retour au manuscrit' }).click();
    await page.getByText('Retour au manuscrit activé : vos documents laissent un espace libre pour signature manuelle.').waitFor();
    expect(await structureStockee(page)).toMatchObject({ apposerSignature: false, apposerCachet: false, afficherLogo: true });
    const s = await structureStockee(page);
    expect([typeof s?.signatureDataUrl, s?.cachetDataUrl]).toEqual(['string', cachet]);
    expect(await page.getByLabel('Apposer ma signature').isChecked()).toBe(false);
    await page.getByRole('img', { name: 'Aperçu cachet' }).waitFor();

    // A file the browser cannot decode changes nothing.
    await page.getByLabel('Importer mon logo').setInputFiles({ name: 'logo.png', mimeType: 'image/png', buffer: Buffer.from('pas une image') });
    await page.getByText('Impossible de charger ce fichier image.').waitFor(LONG);
    expect(await structureStockee(page)).toEqual(s);
    expect(erreurs.filter((e) => !/Failed to load resource|blob:/.test(e))).toEqual([]);
  });

  it('seeds and erases examples, reporting the counts', async () => {
    await ouvrirParametres(page);
    await page.getByRole('button', { name: 'Générer des exemples' }).click();
    const cree = page.getByText(/^\d+ exemples créés\.$/);
    await cree.waitFor(LONG);
    const n = Number((await cree.textContent())?.split(' ')[0]);
    expect(n).toBeGreaterThan(0);
    await page.getByRole('button', { name: 'Effacer les exemples' }).click();
    await page.getByText(`${n} exemples supprimés (vos fiches réelles sont préservées).`).waitFor(LONG);
  });
});
