// CSV export and import from the module workspace in Chromium over the real
// IndexedDB: export through a stand-in desktop host and as a browser
// download, the exported file read back by Python's csv module, and the
// import of a hand-written file on desktop and from the phone's tool drawer.

import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { beforeAll, describe, expect, it } from 'vitest';
import { appelsHote, installerHoteEnregistreur } from '../support/hoteEnregistreur';
import type { Page } from 'playwright-core';
import { lancerChromium } from '../support/navigateur';
import { demarrerServeurDev } from '../support/serveurs';
import { serveurEtChromium } from '../support/suite';
import { lignes, monter, nouvellePage, semer } from './support';
import { DELAI_ECRAN } from '../support/delais';

const dossier = mkdtempSync(join(tmpdir(), 'talmeo-e2e-csv-'));
const CAPTURES = '/tmp/captures-csv';

/** Cells of a CSV file as Python's csv module reads them (UTF-8 with BOM, ";" separator). */
function lireAvecPython(chemin: string): string[][] {
  const script = [
    'import csv, json, sys',
    "with open(sys.argv[1], encoding='utf-8-sig', newline='') as f:",
    "    print(json.dumps(list(csv.reader(f, delimiter=';'))))",
  ].join('\n');
  return JSON.parse(execFileSync('python3', ['-c', script, chemin], { encoding: 'utf8' })) as string[][];
}

const message = (page: Page) => page.locator('.talmeo-message > span').first().textContent();

function aujourdHui(): string {
  const d = new Date();
  return `${String(d.getDate()).padStart(2, '0')}-${String(d.getMonth() + 1).padStart(2, '0')}-${d.getFullYear()}`;
}

/** Stored records of a table, read through the engine. */
function fichesStockees(page: Page, table: string): Promise<Record<string, unknown>[]> {
  return page.evaluate(`(async () => {
    const moteur = await import('/engine/index.ts');
    const store = await moteur.ouvrirRecordStore();
    const fiches = await store.lireTable(${JSON.stringify(table)});
    store.fermer();
    return fiches;
  })()`) as Promise<Record<string, unknown>[]>;
}

function actionsJournal(page: Page): Promise<string[]> {
  return page.evaluate(`(async () => {
    const moteur = await import('/engine/index.ts');
    const store = await moteur.ouvrirRecordStore();
    const j = await store.lireJournal();
    const v = await store.verifierJournal();
    store.fermer();
    return [...j.map((e) => e.action), v.intact ? 'intact' : 'altere'];
  })()`) as Promise<string[]>;
}

async function choisirFichier(page: Page, bouton: () => Promise<void>, nom: string, contenu: Buffer | string): Promise<void> {
  const chemin = join(dossier, nom);
  writeFileSync(chemin, contenu);
  const [selecteur] = await Promise.all([page.waitForEvent('filechooser'), bouton()]);
  await selecteur.setFiles(chemin);
}

const SPECIAL = {
  numero_vente: 'VTE-CSV-1',
  date_vente: '01/12/2026',
  code_produit: 'MED-XOV-001',
  type_delivrance: 'Vente comptoir directe',
  nom_client: '=HYPERLINK("http://exemple.invalid";"clic")',
  prescripteur: '-Dr. Test',
  quantite: 3,
  prix_unitaire: 1500,
  montant_total: 4500,
  montant_verse: 5000,
  reste_a_payer: 0,
  statut: 'Encaissé',
  observations: '1 comprimé le matin ; 1 le soir\r\nNe pas dépasser "6 par jour"',
};

describe('CSV exchange in Chromium', () => {
  const suite = serveurEtChromium({ serveur: demarrerServeurDev, chromium: { viewport: { width: 1280, height: 800 } } });
  beforeAll(() => {
    mkdirSync(CAPTURES, { recursive: true });
  });

  it('exports through the host and as a download; Python reads the cells; re-import makes copies', async () => {
    const { page, erreurs } = await nouvellePage(suite.navigateur, suite.serveur);
    await semer(page, { exemples: true, fiches: { ventes_comptoir: [SPECIAL] } });
    await monter(page, { moduleId: 'module2' });
    await expect.poll(async () => (await lignes(page)).length, { timeout: DELAI_ECRAN }).toBe(4);
    await page.screenshot({ path: `${CAPTURES}/bureau-clair.png` });
    await page.evaluate(() => document.documentElement.setAttribute('data-theme', 'sombre'));
    await page.screenshot({ path: `${CAPTURES}/bureau-sombre.png` });

    // Without a host: a browser download.
    const [telechargement] = await Promise.all([page.waitForEvent('download'), page.getByRole('button', { name: 'CSV', exact: true }).click()]);
    const nom = `module2-${aujourdHui()}.csv`;
    expect(telechargement.suggestedFilename()).toBe(nom);
    await expect.poll(() => message(page), { timeout: DELAI_ECRAN }).toBe(`4 ligne(s) CSV exportée(s). Fichier « ${nom} » téléchargé.`);
    const cheminTelecharge = join(dossier, `telecharge-${nom}`);
    await telechargement.saveAs(cheminTelecharge);
    const octets = readFileSync(cheminTelecharge);

    // With a host: the host command gets the same bytes.
    await installerHoteEnregistreur(page);
    await page.getByRole('button', { name: 'CSV', exact: true }).click();
    await expect.poll(() => message(page), { timeout: DELAI_ECRAN }).toBe(`4 ligne(s) CSV exportée(s). Fichier enregistré dans : /home/pharma/Documents/TALMEO Verolan/${nom}`);
    const [[commande, args]] = await appelsHote(page);
    expect(commande).toBe('enregistrer_fichier_local');
    expect(args).toMatchObject({ dossierApp: 'TALMEO Verolan', nomFichier: nom, ouvrirApres: false });
    expect(Buffer.from(String(args.contenuBase64), 'base64').equals(octets)).toBe(true);

    expect([...octets.subarray(0, 3)]).toEqual([0xef, 0xbb, 0xbf]);
    expect(octets.subarray(-2).toString()).not.toBe('\r\n');
    const cellules = lireAvecPython(cheminTelecharge);
    expect(cellules[0]).toEqual([
      'N° ticket / ord.', 'Date délivrance', 'Code médicament', 'Mode délivrance', 'Patient / Client', 'Médecin / Conseil',
      'Quantité', 'Prix unitaire', 'Total TTC', 'Encaissé client', 'Part mutuelle / dû', 'Statut vente', 'Conseil pharmacien & posologie',
      'N° lot', 'Mode de paiement', 'Montant reçu', 'Heure', 'Caissier',
    ]);
    expect(cellules).toHaveLength(5);
    const speciale = cellules.find((l) => l[0] === 'VTE-CSV-1');
    expect(speciale).toEqual([
      'VTE-CSV-1', '01/12/2026', 'MED-XOV-001', 'Vente comptoir directe', `'=HYPERLINK("http://exemple.invalid";"clic")`, "'-Dr. Test",
      '3', '1500', '4500', '5000', '0', 'Encaissé', '1 comprimé le matin ; 1 le soir\r\nNe pas dépasser "6 par jour"',
      '', '', '', '', '',
    ]);
    expect(cellules.find((l) => l[0] === 'VTE-XOV-101')?.slice(6, 11)).toEqual(['2', '2800', '5600', '5600', '0']);

    // The exported file re-imported: four copies, computed fields recomputed, one CREATION each.
    const journalAvant = await actionsJournal(page);
    await choisirFichier(page, () => page.getByRole('button', { name: 'Importer CSV' }).click(), nom, octets);
    await expect.poll(() => message(page), { timeout: 30_000 }).toBe('4 ligne(s) importée(s) depuis le fichier CSV.');
    await expect.poll(async () => (await lignes(page)).length, { timeout: DELAI_ECRAN }).toBe(8);
    const stockees = await fichesStockees(page, 'ventes_comptoir');
    const copies = stockees.filter((f) => f.numero_vente === 'VTE-CSV-1');
    expect(copies).toHaveLength(2);
    const champs = (f: Record<string, unknown>) => Object.fromEntries(Object.keys(SPECIAL).map((k) => [k, f[k]]));
    expect(champs(copies[0])).toEqual(SPECIAL);
    expect(champs(copies[1])).toEqual(SPECIAL);
    expect(stockees.filter((f) => f.est_exemple === false)).toHaveLength(5);
    const journalApres = await actionsJournal(page);
    expect(journalApres.slice(journalAvant.length - 1)).toEqual(['CREATION', 'CREATION', 'CREATION', 'CREATION', 'intact']);
    expect(erreurs).toEqual([]);
    await page.close();
  });

  it('imports a hand-written comma file with keys, reports an empty file, and hides the import from a reader', async () => {
    const { page, erreurs } = await nouvellePage(suite.navigateur, suite.serveur);
    await monter(page, { moduleId: 'module1' });
    await page.getByText('Aucun élément enregistré dans Stock médicaments, lots et péremptions.').waitFor();
    expect(await page.getByRole('button', { name: 'CSV', exact: true }).isDisabled()).toBe(true);

    await choisirFichier(page, () => page.getByRole('button', { name: 'Importer CSV' }).click(), 'entete.csv', 'designation_med,quantite_stock\r\n');
    await expect.poll(() => message(page), { timeout: DELAI_ECRAN }).toBe('Le fichier CSV ne contient aucune donnée à importer.');

    const fait_main = [
      'DESIGNATION_MED,Quantité boîtes,PRIX_UNITAIRE,numero_lot,Colonne libre',
      'Paracétamol 500 mg,12,"1 250,5",L-01,x',
      '"Sirop ""toux"", 125 ml",abc,900,"L-02',
      'suite",y',
      '',
    ].join('\n');
    await choisirFichier(page, () => page.getByRole('button', { name: 'Importer CSV' }).click(), 'stock.csv', fait_main);
    await expect.poll(() => message(page), { timeout: 30_000 }).toBe('2 ligne(s) importée(s) depuis le fichier CSV. Nombres illisibles laissés vides, ligne(s) 3.');
    await expect.poll(async () => (await lignes(page)).length, { timeout: DELAI_ECRAN }).toBe(2);
    const fiches = (await fichesStockees(page, 'stock_medicaments')).sort((a, b) => String(a.numero_lot).localeCompare(String(b.numero_lot)));
    expect(fiches.map((f) => [f.designation_med, f.quantite_stock, f.prix_unitaire, f.valeur_stock, f.numero_lot])).toEqual([
      ['Paracétamol 500 mg', 12, 1250.5, 15006, 'L-01'],
      // "abc" is no number: the quantity stays empty (reported above) instead of becoming 0.
      ['Sirop "toux", 125 ml', '', 900, 0, 'L-02\nsuite'],
    ]);
    // Empty fields with an automatic value got one.
    for (const f of fiches) expect(f.code_produit).toMatch(/^PRD-\d{4}-\d{4}$/);
    expect(erreurs).toEqual([]);

    await monter(page, { moduleId: 'module1', role: 'lecteur' });
    await page.getByRole('button', { name: 'CSV', exact: true }).waitFor();
    expect(await page.getByRole('button', { name: 'Importer CSV' }).count()).toBe(0);
    await page.close();
  });

  it('imports from the phone tool drawer, which closes on the choice', async () => {
    for (const [taille, viewport] of [
      ['telephone', { width: 360, height: 740 }],
      ['tablette', { width: 800, height: 1000 }],
    ] as const) {
      const autre = await lancerChromium({ viewport });
      try {
        const { page, erreurs } = await nouvellePage(autre, suite.serveur);
        await semer(page, { exemples: true });
        await monter(page, { moduleId: 'module2' });
        const outils = page.getByRole('button', { name: /^Outils/ });
        if (taille === 'telephone') {
          await outils.click();
          await page.getByRole('button', { name: 'Importer CSV' }).waitFor();
        }
        await page.screenshot({ path: `${CAPTURES}/${taille}-clair.png` });
        await page.evaluate(() => document.documentElement.setAttribute('data-theme', 'sombre'));
        await page.screenshot({ path: `${CAPTURES}/${taille}-sombre.png` });
        await choisirFichier(page, () => page.getByRole('button', { name: 'Importer CSV' }).click(), 'ventes.csv', 'nom_client;quantite;prix_unitaire\nAwa;2;100');
        await expect.poll(() => message(page), { timeout: 30_000 }).toBe('1 ligne(s) importée(s) depuis le fichier CSV.');
        if (taille === 'telephone') expect(await outils.getAttribute('aria-expanded')).toBe('false');
        const awa = (await fichesStockees(page, 'ventes_comptoir')).find((f) => f.nom_client === 'Awa');
        expect(awa).toMatchObject({ quantite: 2, prix_unitaire: 100, montant_total: 200, est_exemple: false });
        expect(erreurs).toEqual([]);
        await page.close();
      } finally {
        await autre.fermer();
      }
    }
  });
});
