/** Helpers of the shell's end-to-end suites: first run, accounts written straight into IndexedDB, sign-in. */
import { pbkdf2Sync, randomBytes, randomUUID } from 'node:crypto';
import { expect } from 'vitest';
import type { Page } from 'playwright-core';
import { TRAVAIL } from '../support/delais';

export const NOM_BASE = 'talmeo_com_talmeo_verolan';
export const PIN_PROPRIETAIRE = '482915';

/** Every record of one object store of the page's database. */
export async function lireTable<T = Record<string, unknown>>(page: Page, table: string): Promise<T[]> {
  return page.evaluate(
    async ({ nom, table }) => {
      const db = await new Promise<IDBDatabase>((ok, ko) => {
        const r = indexedDB.open(nom);
        r.onsuccess = () => ok(r.result);
        r.onerror = () => ko(r.error);
      });
      try {
        return await new Promise<unknown[]>((ok, ko) => {
          const r = db.transaction(table).objectStore(table).getAll();
          r.onsuccess = () => ok(r.result);
          r.onerror = () => ko(r.error);
        });
      } finally {
        db.close();
      }
    },
    { nom: NOM_BASE, table },
  ) as Promise<T[]>;
}

/** Goes through the assistant from step 1 and waits for the dashboard. */
export async function premierDemarrage(page: Page, url: string, identifiant = 'Proprietaire'): Promise<void> {
  await page.goto(url);
  await page.getByLabel('Identifiant du Propriétaire *').fill(identifiant);
  await page.getByLabel('Code PIN personnel (6 chiffres) *').fill(PIN_PROPRIETAIRE);
  await page.getByRole('button', { name: 'Créer le compte et démarrer' }).click();
  // the PIN is hashed (PBKDF2) before the account is stored
  await page.getByRole('heading', { name: /^Tableau de bord — / }).waitFor(TRAVAIL);
}

export interface CompteEssai {
  identifiant: string;
  role: string;
  pin: string;
  actif?: boolean;
  nom_complet?: string;
}

/** Adds accounts as the team screen would store them (PIN digest computed here). */
export async function ajouterComptes(page: Page, comptes: CompteEssai[]): Promise<void> {
  const enregistrements = comptes.map((c) => {
    const sel = randomBytes(16).toString('hex');
    return {
      id: randomUUID(),
      identifiant: c.identifiant,
      nom_affiche: c.identifiant,
      nom_complet: c.nom_complet ?? c.identifiant,
      role: c.role,
      sel_hex: sel,
      pin_hash_hex: pbkdf2Sync(c.pin, Buffer.from(sel, 'hex'), 600_000, 32, 'sha256').toString('hex'),
      actif: c.actif ?? true,
      premier_acces: false,
      cree_le: new Date().toISOString(),
    };
  });
  await page.evaluate(
    async ({ nom, enregistrements }) => {
      const db = await new Promise<IDBDatabase>((ok, ko) => {
        const r = indexedDB.open(nom);
        r.onsuccess = () => ok(r.result);
        r.onerror = () => ko(r.error);
      });
      const tx = db.transaction('comptes', 'readwrite');
      for (const c of enregistrements) tx.objectStore('comptes').put(c);
      await new Promise((ok, ko) => {
        tx.oncomplete = ok;
        tx.onerror = () => ko(tx.error);
      });
      db.close();
    },
    { nom: NOM_BASE, enregistrements },
  );
}

/** Locks from the header and waits for the sign-in screen. */
export async function verrouiller(page: Page): Promise<void> {
  await page.getByRole('button', { name: 'Verrouiller la session' }).first().click();
  await page.getByRole('button', { name: "Déverrouiller l'application" }).waitFor();
}

/** Signs in from the sign-in screen (drop-down or text input). */
export async function seConnecter(page: Page, identifiant: string, pin: string): Promise<void> {
  const compte = page.getByLabel('Compte *');
  if ((await compte.evaluate((e) => e.tagName)) === 'SELECT') await compte.selectOption(identifiant);
  else await compte.fill(identifiant);
  await page.getByLabel('Code PIN (6 chiffres) *').fill(pin);
  await page.getByRole('button', { name: "Déverrouiller l'application" }).click();
}

export async function ecranCourant(page: Page): Promise<string | null> {
  return page.locator('.talmeo-espace').getAttribute('data-ecran');
}

export async function attendreEcran(page: Page, ecran: string, options?: { timeout: number }): Promise<void> {
  await expect.poll(() => ecranCourant(page), options).toBe(ecran);
}

/** Collects console errors and page errors (CSP violations included). */
export function surveillerErreurs(page: Page): string[] {
  const erreurs: string[] = [];
  page.on('console', (m) => {
    if (m.type() === 'error') erreurs.push(m.text());
  });
  page.on('pageerror', (e) => erreurs.push(e.message));
  return erreurs;
}
