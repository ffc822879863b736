// The record engine against Chromium's own IndexedDB, on a page that is not a
// secure context (as a collaborator's phone opening the LAN address): no
// crypto.randomUUID there, and IndexedDB differs from fake-indexeddb in ways
// unit tests cannot see (transaction auto-commit, key ordering, persistence).

import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { lancerChromium, type Navigateur } from './support/navigateur';
import { demarrerServeurDev, type Serveur } from './support/serveurs';

type Moteur = typeof import('../web/engine/index');

/**
 * Loads the engine's real modules in the page (served by Vite) and runs
 * `scenario` there. The page script is sent as text: the test runner rewrites
 * `import()` in functions it compiles.
 */
async function dansLaPage<T, A>(page: Page, scenario: (moteur: Moteur, arg: A) => Promise<T>, arg: A): Promise<T> {
  const script = `(async () => {
    const moteur = await import('/engine/index.ts');
    return (${scenario.toString()})(moteur, ${JSON.stringify(arg)});
  })()`;
  return (await page.evaluate(script)) as T;
}

describe('record engine in Chromium', () => {
  let serveur: Serveur;
  let navigateur: Navigateur;
  let page: Page;
  let adresse: string;

  beforeAll(async () => {
    serveur = await demarrerServeurDev();
    navigateur = await lancerChromium({ args: ['--host-resolver-rules=MAP talmeo.lan 127.0.0.1'] });
    adresse = `http://talmeo.lan:${serveur.port}/`;
    page = await navigateur.contexte.newPage();
    await page.goto(`${adresse}favicon.svg`);
  });
  afterAll(async () => {
    await navigateur?.fermer();
    await serveur?.fermer();
  });

  it('upserts, deletes and keeps an intact chain in the browser database, across a reload', async () => {
    const resultat = await dansLaPage(
      page,
      async (m) => {
        const store = await m.ouvrirRecordStore();
        const creee = await store.enregistrerFiche('ventes_comptoir', { numero_vente: 'VTE-1', quantite: 2 }, 'awa');
        const rejouee = await store.enregistrerFiche('ventes_comptoir', { id: creee.id, op_uuid: creee.op_uuid, quantite: 9 }, 'awa');
        const modifiee = await store.enregistrerFiche('ventes_comptoir', { id: creee.id, quantite: 3 }, 'koffi');
        const exemples = await store.genererExemples('awa');
        const supprimees = await store.supprimerFiches('ventes_comptoir', [creee.id, 'ex-module2-1'], 'awa');
        const recree = await store.enregistrerFiche('ventes_comptoir', { id: 'ex-module2-1', quantite: 1 }, 'awa');
        const verification = await store.verifierJournal();
        const resultat = {
          securise: window.isSecureContext,
          randomUUID: typeof crypto.randomUUID,
          formats: [m.formaterMontant(-1234.5), m.formaterNombreSaisie(-12345.67891, 'decimal', false), m.lireNombreSaisi('1\u202f250\u00a0000', false)],
          id: creee.id,
          rejouee: rejouee.version_enregistrement,
          modifiee: [modifiee.version_enregistrement, modifiee.quantite, modifiee.numero_vente, modifiee.cree_le === creee.cree_le],
          exemples,
          supprimees,
          recree: recree.version_enregistrement,
          restantes: (await store.lireTable('ventes_comptoir')).map((f) => f.id).sort(),
          tombstones: (await store.lireTombstones()).map((t) => t.id),
          actions: (await store.lireJournal()).map((e) => `${e.action} ${e.details}`),
          verification,
        };
        store.fermer();
        return resultat;
      },
      null,
    );
    expect(resultat).toMatchObject({
      securise: false,
      randomUUID: 'undefined',
      formats: ['-1 234 FCFA', '-12 345,6789', 1250000],
      rejouee: 1,
      modifiee: [2, 3, 'VTE-1', true],
      exemples: 15,
      supprimees: 2,
      recree: 1,
      restantes: ['ex-module2-1', 'ex-module2-2', 'ex-module2-3'],
      tombstones: [resultat.id],
      actions: ['CREATION version=1', 'MODIFICATION version=2', 'GENERATION_EXEMPLES nb=15', 'SUPPRESSION_GROUPEE nb=2', 'CREATION version=1'],
      verification: { intact: true, total: 5 },
    });
    expect(resultat.id).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);

    await page.reload();
    const apres = await dansLaPage(
      page,
      async (m) => {
        const store = await m.ouvrirRecordStore();
        const r = { verification: await store.verifierJournal(), fiches: (await store.lireTable('ventes_comptoir')).length };
        store.fermer();
        return r;
      },
      null,
    );
    expect(apres).toEqual({ verification: { intact: true, total: 5 }, fiches: 3 });
  });

  it('rolls back record, tombstones and journal together, and orders same-millisecond entries', async () => {
    const resultat = await dansLaPage(
      page,
      async (m) => {
        const prochains: string[] = [];
        const instant = new Date('2030-01-01T00:00:00.000Z');
        const store = await m.ouvrirRecordStore({ horloge: () => instant, uuid: () => prochains.shift() ?? m.nouvelUuid() });
        prochains.push('zz-journal');
        await store.supprimerFiches('stock_medicaments', ['lot-1'], 'awa');
        // The next journal entry reuses an existing id: its insert fails inside the upsert.
        prochains.push('zz-journal');
        let erreur = '';
        try {
          await store.enregistrerFiche('stock_medicaments', { id: 'lot-1', op_uuid: 'op-1', numero_lot: 'L1' }, 'awa');
        } catch (e) {
          erreur = (e as Error).name;
        }
        const fiche = await store.lireFiche('stock_medicaments', 'lot-1');
        const tombstones = (await store.lireTombstones()).map((t) => t.id);
        prochains.push('c', 'b', 'a');
        for (const n of [1, 2, 3]) await store.ajouterJournal('awa', 'MAJ_PARAMETRES', 'structure', `n=${n}`);
        const journal = await store.lireJournal();
        const r = {
          erreur,
          fiche: fiche ?? null,
          tombstones,
          memesInstants: journal.filter((e) => e.horodatage === instant.toISOString()).map((e) => e.details),
          verification: await store.verifierJournal(),
        };
        store.fermer();
        return r;
      },
      null,
    );
    expect(resultat).toEqual({
      erreur: 'ConstraintError',
      fiche: null,
      // The earlier test's tombstone (deleted today) is more than two years before this clock's 2030:
      // dropped by age when this one is added.
      tombstones: ['lot-1'],
      memesInstants: ['nb=1', 'n=1', 'n=2', 'n=3'],
      verification: { intact: true, total: 9 },
    });
  });
  it('restores whole tables in one transaction each, or leaves them as they were', async () => {
    const resultat = await dansLaPage(
      page,
      async (m) => {
        const store = await m.ouvrirRecordStore();
        const lignes = Array.from({ length: 5000 }, (_, i) => ({ id: `r-${i}`, version_enregistrement: 3, est_formation: i % 2 === 0 }));
        const bon = await store.restaurerTables({ caisse_pharmacie: lignes, suivi_patients: [], structure: { nomOrganisme: 'Pharmacie du Port' } }, 'awa');
        let erreur = '';
        try {
          await store.restaurerTables({ caisse_pharmacie: [{ id: 'x' }, { sans: 'id' }] }, 'awa');
        } catch (e) {
          erreur = (e as Error).name;
        }
        const caisse = await store.lireTable('caisse_pharmacie');
        const r = {
          bon,
          erreur,
          caisse: [caisse.length, caisse.filter((f) => f.est_formation === true).length],
          profil: await store.lireParametre('structure'),
          verification: await store.verifierJournal(),
        };
        store.fermer();
        return r;
      },
      null,
    );
    expect(resultat).toEqual({
      bon: { tablesRestaurees: 2, lignesRestaurees: 5000, structure: { nomOrganisme: 'Pharmacie du Port' } },
      erreur: 'DataError',
      caisse: [5000, 2500],
      profil: { nomOrganisme: 'Pharmacie du Port' },
      verification: { intact: true, total: 10 },
    });
  });
});
