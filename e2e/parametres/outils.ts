/** Helpers of the settings suites: a stub host that keeps saved files, and the way to the settings screen. */
import type { Page } from 'playwright-core';
import { NOM_BASE } from '../shell/outils';

export interface FichierHote {
  nomFichier: string;
  dossierApp: string;
  contenuBase64: string;
  ouvrirApres: boolean;
}

/** Installs, before any script of the page, a host entry point that records saved files. */
export async function installerHoteEssai(page: Page): Promise<void> {
  await page.addInitScript(() => {
    const fichiers: unknown[] = [];
    (window as any).__fichiersHote = fichiers;
    (window as any).__TALMEO__ = {
      core: {
        invoke: async (commande: string, args: Record<string, unknown>) => {
          if (commande === 'enregistrer_fichier_local') {
            fichiers.push(args);
            return `/home/pharma/Documents/${args.dossierApp}/${args.nomFichier}`;
          }
          if (commande === 'etat_serveur_wifi') return JSON.stringify({ actif: false, ip: '127.0.0.1', port: 47820, url_base: '', sessions: [], revision: 0 });
          if (commande === 'etat_sauvegarde_automatique') {
            return JSON.stringify({ dossier: '/home/pharma/Documents/TALMEO Verolan/Sauvegardes', dossierParDefaut: true, cleEnregistree: false, protection: 'dans un fichier lisible par votre seul compte utilisateur (droits 0600)' });
          }
          return true;
        },
      },
    };
  });
}

export async function fichiersHote(page: Page): Promise<FichierHote[]> {
  return page.evaluate(() => (window as any).__fichiersHote as FichierHote[]);
}

/** Opens the settings screen from the header, or from the main menu on phones. */
export async function ouvrirParametres(page: Page): Promise<void> {
  const entete = page.locator('header').getByRole('button', { name: 'Paramètres', exact: true });
  if (await entete.isVisible()) await entete.click();
  else {
    await page.getByRole('button', { name: 'Menu principal' }).click();
    await page.getByRole('navigation', { name: 'Menu principal' }).getByRole('button', { name: 'Paramètres' }).click();
  }
  await page.getByRole('heading', { name: 'Identité de votre entreprise et documents A4' }).waitFor();
}

/** The organisation profile as stored in IndexedDB. */
export async function structureStockee(page: Page): Promise<Record<string, unknown> | undefined> {
  return page.evaluate(async (nom) => {
    const db = await new Promise<IDBDatabase>((ok, ko) => {
      const r = indexedDB.open(nom);
      r.onsuccess = () => ok(r.result);
      r.onerror = () => ko(r.error);
    });
    const valeur = await new Promise<any>((ok, ko) => {
      const r = db.transaction('parametres').objectStore('parametres').get('structure');
      r.onsuccess = () => ok(r.result?.valeur);
      r.onerror = () => ko(r.error);
    });
    db.close();
    return valeur;
  }, NOM_BASE);
}

/** Sets a file made in the page (canvas) into a file input, as a person picking it would. */
export async function choisirImageDessinee(
  page: Page,
  libelle: string,
  largeur: number,
  hauteur: number,
  type: 'image/png' | 'image/jpeg',
): Promise<void> {
  const handle = await page.evaluateHandle(
    async ({ largeur, hauteur, type }) => {
      const toile = document.createElement('canvas');
      toile.width = largeur;
      toile.height = hauteur;
      const ctx = toile.getContext('2d')!;
      const degrade = ctx.createLinearGradient(0, 0, largeur, hauteur);
      degrade.addColorStop(0, '#1d3f91');
      degrade.addColorStop(1, '#e8a808');
      ctx.fillStyle = degrade;
      ctx.fillRect(0, 0, largeur, hauteur);
      for (let i = 0; i < 4000; i++) {
        ctx.fillStyle = `hsl(${(i * 37) % 360} 70% 50%)`;
        ctx.fillRect((i * 7919) % largeur, (i * 104729) % hauteur, 24, 24);
      }
      const blob = await new Promise<Blob>((ok) => toile.toBlob((b) => ok(b!), type, 0.92));
      const transfert = new DataTransfer();
      transfert.items.add(new File([blob], type === 'image/png' ? 'image.png' : 'image.jpg', { type }));
      return transfert;
    },
    { largeur, hauteur, type },
  );
  await page.getByLabel(libelle).evaluate((input: HTMLInputElement, transfert: DataTransfer) => {
    input.files = transfert.files;
    input.dispatchEvent(new Event('change', { bubbles: true }));
  }, handle);
}
