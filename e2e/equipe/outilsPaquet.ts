/** Helpers of the sync package suites: the team screen, the two file actions, raw database access. */
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { TRAVAIL } from '../support/delais';
import { NOM_BASE } from '../shell/outils';

/** Opens "Équipe & Wi-Fi" from the side bar, or from the phone's "Plus" menu. */
export async function ouvrirEquipe(page: Page, largeur: number): Promise<void> {
  if (largeur < 640) {
    await page.getByRole('navigation', { name: 'Navigation mobile' }).getByRole('button', { name: 'Plus' }).click();
    await page.getByRole('navigation', { name: 'Menu Plus' }).getByRole('button', { name: 'Équipe & Wi-Fi' }).click();
  } else {
    await page.getByRole('navigation', { name: 'Navigation principale' }).getByRole('button', { name: 'Équipe' }).click();
  }
  await page.locator('.talmeo-espace[data-ecran="equipe"]').waitFor();
}

/** The report line of the sync package card; empty while work runs. Poll it with a deadline. */
export async function rapportPaquet(page: Page): Promise<string> {
  const carte = page.locator('.talmeo-equipe-paquet');
  if ((await carte.getAttribute('aria-busy')) !== 'false') return '';
  return (await carte.locator('[data-message-paquet]').textContent()) ?? '';
}

/** Exports the package as a browser download (no host) into `dossier`; returns its name and path. */
export async function exporterParTelechargement(page: Page, dossier: string): Promise<{ nom: string; chemin: string }> {
  const [telechargement] = await Promise.all([
    page.waitForEvent('download', TRAVAIL),
    page.getByRole('button', { name: 'Exporter paquet sync (.json)' }).click(),
  ]);
  const nom = telechargement.suggestedFilename();
  const chemin = join(dossier, `${Date.now()}-${nom}`);
  await telechargement.saveAs(chemin);
  return { nom, chemin };
}

/** Imports a file through the card's file picker. */
export async function importerParSelecteur(page: Page, chemin: string): Promise<void> {
  const [selecteur] = await Promise.all([
    page.waitForEvent('filechooser'),
    page.getByRole('button', { name: 'Importer paquet sync (.json)' }).click(),
  ]);
  await selecteur.setFiles(chemin);
}

/** Writes a file for the picker. */
export function fichier(dossier: string, nom: string, contenu: string): string {
  const chemin = join(dossier, nom);
  writeFileSync(chemin, contenu);
  return chemin;
}

/** Raw database work in the page: puts and deletes in one table, or reads a table or a meta value. */
export async function base<T = unknown>(
  page: Page,
  travail: { table: string; mettre?: Record<string, unknown>[]; supprimer?: string[]; lire?: 'tout' | string },
): Promise<T> {
  return page.evaluate(
    async ({ nom, travail }) => {
      const db = await new Promise<IDBDatabase>((ok, ko) => {
        const r = indexedDB.open(nom);
        r.onsuccess = () => ok(r.result);
        r.onerror = () => ko(r.error);
      });
      const tx = db.transaction(travail.table, 'readwrite');
      const store = tx.objectStore(travail.table);
      for (const f of travail.mettre ?? []) store.put(f);
      for (const id of travail.supprimer ?? []) store.delete(id);
      const lecture = travail.lire === undefined ? null : travail.lire === 'tout' ? store.getAll() : store.get(travail.lire);
      await new Promise((ok, ko) => {
        tx.oncomplete = ok;
        tx.onerror = () => ko(tx.error);
      });
      db.close();
      return (lecture?.result ?? null) as never;
    },
    { nom: NOM_BASE, travail },
  );
}

/** A sale as the store keeps it. */
export function vente(id: string, version: number, valeurs: Record<string, unknown> = {}): Record<string, unknown> {
  return {
    id,
    op_uuid: `op-${id}-${version}`,
    version_enregistrement: version,
    cree_le: '2026-11-28T09:15:02.417Z',
    modifie_le: `2026-11-28T09:${String(15 + version).padStart(2, '0')}:00.000Z`,
    est_exemple: false,
    est_formation: false,
    numero_vente: `VTE-${id}`,
    date_vente: '28/11/2026',
    code_produit: 'MED-XOV-001',
    type_delivrance: 'Vente comptoir directe',
    nom_client: 'Mme Okemba',
    prescripteur: 'Conseil',
    quantite: 1,
    prix_unitaire: 1500,
    montant_total: 1500,
    montant_verse: 1500,
    reste_a_payer: 0,
    statut: 'Encaissé',
    ...valeurs,
  };
}
