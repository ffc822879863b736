/** Helpers of the conflict suites: waiting conflicts written straight into the main device's `meta` table. */
import type { Page } from 'playwright-core';
import { lireTable, NOM_BASE } from '../shell/outils';

export const CLE_META_CONFLITS = 'conflits_synchronisation';

const COMMUN = {
  code_produit: 'MED-0042',
  type_delivrance: 'Ordonnance',
  date_vente: '28/11/2026',
  prix_unitaire: 1250,
  est_exemple: false,
  est_formation: false,
  cree_le: '2026-11-20T08:00:00.000Z',
};

/** Two sales changed on two devices: a package conflict (both at v4) and a Wi-Fi one (v3 against v5). */
export function deuxConflits() {
  const idPaquet = '6f1c2a9e-4b7d-4c1e-9a53-0d2f7b8e1c44';
  const idWifi = 'b83e0c51-2d6f-47a8-8e19-5c4a3f902d17';
  return [
    {
      table: 'ventes_comptoir',
      id: idPaquet,
      source: 'paquet',
      local: {
        ...COMMUN,
        id: idPaquet,
        numero_vente: 'VTE-2026-0118',
        nom_client: 'Mme Okemba Laure',
        prescripteur: 'Dr Mbemba',
        quantite: 2,
        montant_verse: 2500,
        statut: 'Encaissé',
        version_enregistrement: 4,
        op_uuid: 'op-local-4',
        modifie_le: '2026-11-28T09:12:00.000Z',
      },
      distant: {
        ...COMMUN,
        id: idPaquet,
        numero_vente: 'VTE-2026-0118',
        nom_client: 'Mme Okemba Laure',
        prescripteur: 'Dr Mbemba (CHU)',
        quantite: 3,
        montant_verse: 3750,
        statut: 'Encaissé',
        observations: 'Amoxicilline 500 mg : 1 gélule matin et soir pendant 7 jours.',
        version_enregistrement: 4,
        op_uuid: 'op-paquet-4',
        modifie_le: '2026-11-28T09:40:00.000Z',
      },
    },
    {
      table: 'ventes_comptoir',
      id: idWifi,
      source: 'wifi',
      local: {
        ...COMMUN,
        id: idWifi,
        numero_vente: 'VTE-2026-0121',
        nom_client: 'M. Nkounkou',
        prescripteur: 'Conseil officinal',
        quantite: 1,
        montant_verse: 1250,
        statut: 'Encaissé',
        version_enregistrement: 3,
        op_uuid: 'op-tel-3',
      },
      distant: {
        ...COMMUN,
        id: idWifi,
        numero_vente: 'VTE-2026-0121',
        nom_client: 'M. Nkounkou',
        prescripteur: 'Conseil officinal',
        quantite: 1,
        montant_verse: 0,
        statut: 'En attente',
        version_enregistrement: 5,
        op_uuid: 'op-srv-5',
      },
    },
  ];
}

/**
 * The phone's conflict above seen on the main device in its two other kinds: a change its
 * write command refused, and another account's change handed over from a shared device.
 */
export function conflitsRefusEtRemise() {
  const wifi = deuxConflits()[1];
  return [
    { ...wifi, refus: 'refusé : Le champ « Quantité » doit être un nombre entier.', auteur: 'caisse2' },
    { ...wifi, id: `${wifi.id.slice(0, -2)}99`, remise: { par: 'caisse3', pour: 'caisse2' } },
  ];
}

// Each read or write opens the page's database itself: the page's policy forbids building code from text.

/** Puts conflicts into the `meta` list (and each package conflict's local record into its table). */
export async function semerConflits(page: Page, conflits: readonly { table: string; source: string; local: unknown }[]): Promise<void> {
  await page.evaluate(
    async ({ nom, cle, conflits }) => {
      const db = await new Promise<IDBDatabase>((ok, ko) => {
        const r = indexedDB.open(nom);
        r.onsuccess = () => ok(r.result);
        r.onerror = () => ko(r.error);
      });
      const tx = db.transaction(['meta', 'ventes_comptoir'], 'readwrite');
      tx.objectStore('meta').put({ cle, valeur: conflits });
      for (const c of conflits) if (c.source === 'paquet') tx.objectStore(c.table).put(c.local);
      await new Promise((ok, ko) => {
        tx.oncomplete = ok;
        tx.onerror = () => ko(tx.error);
      });
      db.close();
    },
    { nom: NOM_BASE, cle: CLE_META_CONFLITS, conflits },
  );
}

/** The stored `meta` conflict list. */
export async function conflitsStockes(page: Page): Promise<{ id: string }[]> {
  const paires = await lireTable<{ cle: string; valeur: { id: string }[] }>(page, 'meta');
  return paires.find((p) => p.cle === CLE_META_CONFLITS)?.valeur ?? [];
}

export async function lireVente(page: Page, id: string): Promise<Record<string, unknown> | undefined> {
  return (await lireTable<Record<string, unknown>>(page, 'ventes_comptoir')).find((f) => f.id === id);
}

export interface EntreeJournal {
  action: string;
  cible: string;
  details: string;
  utilisateur: string;
}

export async function entreesJournal(page: Page, action: string): Promise<EntreeJournal[]> {
  return (await lireTable<EntreeJournal>(page, 'journal')).filter((e) => e.action === action);
}
