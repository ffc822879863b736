/**
 * The dashboard panel "À surveiller aujourd'hui" in the whole application:
 * the calm line on an empty pharmacy, the lines with their figures once the
 * examples and three records are there, each button opening its module on
 * exactly those records, and the PDF of the lots to pull read back with
 * pdftotext. Screenshots with and without alerts go to /tmp/captures-alertes/.
 */
import { mkdirSync } from 'node:fs';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { appelsHote, installerHoteEnregistreur } from './support/hoteEnregistreur';
import type { Page } from 'playwright-core';
import { CAPTURES_DEMANDEES } from './support/captures';
import { lancerChromium, type Navigateur } from './support/navigateur';
import type { Serveur } from './support/serveurs';
import { demarrerServeurDocuments, relirePdf } from './documentsOutils';
import { ecranCourant, premierDemarrage, surveillerErreurs } from './shell/outils';
import { DELAI_ECRAN } from './support/delais';

const DOSSIER = '/tmp/captures-alertes';
const DELAI = { timeout: 60_000 };

/** "JJ/MM/AAAA" of today plus n days, in the machine's local time (the browser's too). */
function dans(n: number): string {
  const d = new Date();
  d.setDate(d.getDate() + n);
  return `${String(d.getDate()).padStart(2, '0')}/${String(d.getMonth() + 1).padStart(2, '0')}/${d.getFullYear()}`;
}

const LOT_PERIME = {
  code_produit: 'MED-ESSAI-PER',
  designation_med: 'Ibuprofène 400 mg (Boîte 30)',
  classe_therapeutique: 'Antalgiques & Antipyrétiques',
  numero_lot: 'LOT-PER-001',
  date_peremption: dans(-10),
  emplacement_rayon: 'Rayon C1',
  quantite_stock: 20,
  seuil_alerte: 2,
  prix_unitaire: 1500,
  statut: 'Disponible',
};
const LOT_AU_SEUIL = {
  code_produit: 'MED-ESSAI-SEUIL',
  designation_med: 'Metformine 850 mg (Boîte 30)',
  classe_therapeutique: 'Diabétologie',
  numero_lot: 'LOT-SEU-002',
  date_peremption: dans(400),
  emplacement_rayon: 'Rayon D2',
  quantite_stock: 5,
  seuil_alerte: 5,
  prix_unitaire: 1000,
  statut: 'Disponible',
};
const VENTE_CREDIT = {
  numero_vente: 'VTE-ESSAI-CRED',
  date_vente: dans(-1),
  code_produit: 'MED-XOV-001',
  type_delivrance: 'Vente comptoir directe',
  nom_client: 'Mme Clarisse Ngoma',
  prescripteur: 'Conseil Pharmacien Titulaire',
  quantite: 2,
  prix_unitaire: 3000,
  montant_verse: 1000,
  statut: 'Crédit autorisé',
};

/** Writes records through the real record engine, as the signed-in owner. */
async function ajouterFiches(page: Page, fiches: Record<string, Record<string, unknown>[]>): Promise<void> {
  await page.evaluate(`(async (fiches) => {
    const moteur = await import('/engine/index.ts');
    const store = await moteur.ouvrirRecordStore();
    for (const [table, liste] of Object.entries(fiches)) {
      const module = moteur.moduleParTable(table);
      for (const f of liste) await store.enregistrerFiche(table, moteur.calculerChamps(module, f), 'Proprietaire');
    }
    store.fermer();
  })(${JSON.stringify(fiches)})`);
}

const panneau = (page: Page) => page.locator('section.talmeo-alertes');
const ligne = (page: Page, genre: string) => panneau(page).locator(`li.talmeo-alerte[data-genre="${genre}"]`);
// The pharmacy's lines; the backup lines above them have a list of their own.
const lignesAffichees = (page: Page) =>
  panneau(page).locator('.talmeo-alertes-liste:not(.talmeo-alertes-sauvegarde) > li.talmeo-alerte').evaluateAll((els) => els.map((e) => e.getAttribute('data-genre')));
const compte = (page: Page) => page.locator('.talmeo-compte').textContent();
const codesListes = (page: Page) =>
  page.$$eval('.talmeo-table tbody tr:not(.talmeo-espaceur) td:nth-child(2)', (tds) => tds.map((td) => (td.textContent ?? '').replace(/^EXEMPLE/, '').trim()));

async function attendreEcran(page: Page, ecran: string): Promise<void> {
  await expect.poll(() => ecranCourant(page), DELAI).toBe(ecran);
}

async function retourAccueil(page: Page): Promise<void> {
  await page.evaluate(() => window.dispatchEvent(new Event('talmeo-back')));
  await attendreEcran(page, 'accueil');
}

describe("panneau « À surveiller aujourd'hui »", () => {
  let serveur: Serveur;
  beforeAll(async () => {
    mkdirSync(DOSSIER, { recursive: true });
    serveur = await demarrerServeurDocuments();
  });
  afterAll(async () => {
    await serveur?.fermer();
  });

  it('montre les alertes, ouvre exactement les fiches concernées et imprime les lots à retirer', async () => {
    const navigateur: Navigateur = await lancerChromium({ viewport: { width: 1280, height: 900 } });
    try {
      const page = await navigateur.contexte.newPage();
      const erreurs = surveillerErreurs(page);
      await premierDemarrage(page, serveur.url);
      await expect.poll(() => panneau(page).locator('.talmeo-alertes-calme').textContent(), DELAI).toBe(
        'Aucune alerte : stock et péremptions sous contrôle.',
      );

      // Examples alone: the insurer's share of the second example sale is owed, under the insurer of its patient.
      await page.getByRole('button', { name: 'Charger des exemples (5 modules)' }).click();
      await expect.poll(() => ligne(page, 'du').locator('.talmeo-alerte-chiffres').textContent(), DELAI).toBe('1 vente · 7 200 FCFA');
      await expect.poll(() => ligne(page, 'du').locator('.talmeo-alerte-details').textContent(), { timeout: DELAI_ECRAN }).toBe('Mutuelle Santé Lisanga — 80 %7 200 FCFA (1 vente)');

      // Three real records: from now on the examples no longer count, as in the module indicators.
      await ajouterFiches(page, { stock_medicaments: [LOT_PERIME, LOT_AU_SEUIL], ventes_comptoir: [VENTE_CREDIT] });
      await page.reload();
      // The expired lot's 20 boxes cannot be sold: its medicine is out of stock, not above its threshold.
      await expect.poll(() => lignesAffichees(page), DELAI).toEqual(['perimes', 'rupture', 'sousSeuil', 'du']);
      const chiffres = await panneau(page).locator('.talmeo-alertes-liste:not(.talmeo-alertes-sauvegarde) .talmeo-alerte-chiffres').allTextContents();
      expect(chiffres).toEqual(['1 lot · 30 000 FCFA', '1 médicament · stock épuisé', '1 médicament · 5 000 FCFA en stock', '1 vente · 5 000 FCFA']);
      await expect.poll(() => ligne(page, 'du').locator('.talmeo-alerte-details').textContent(), { timeout: DELAI_ECRAN }).toBe('Mutuelle Santé Lisanga — 80 %5 000 FCFA (1 vente)');

      // Each button opens its module on exactly those records.
      for (const [nom, module, codes] of [
        ['Voir : Lots périmés à retirer', 'module1', ['MED-ESSAI-PER']],
        ['Voir : Médicaments en rupture', 'module1', ['MED-ESSAI-PER']],
        ['Voir : Médicaments au seuil mini ou en dessous', 'module1', ['MED-ESSAI-SEUIL']],
        ['Voir : Reste dû : mutuelles et crédits', 'module2', ['VTE-ESSAI-CRED']],
      ] as const) {
        await page.getByRole('button', { name: nom }).click();
        await attendreEcran(page, 'module');
        expect(await page.locator('.talmeo-espace').getAttribute('data-module')).toBe(module);
        await expect.poll(() => compte(page), DELAI).toBe('1 élément');
        expect(await codesListes(page)).toEqual(codes);
        expect(await page.locator('.talmeo-filtre-alerte strong').textContent()).toBe(nom.replace('Voir : ', ''));
        if (nom === 'Voir : Reste dû : mutuelles et crédits') {
          // Lifting the filter brings the whole list back.
          await page.getByRole('button', { name: 'Retirer le filtre' }).click();
          await expect.poll(() => compte(page), DELAI).toBe('4 éléments');
        }
        await retourAccueil(page);
      }

      // The stock tool: the lots to pull, in an A4 landscape PDF with their total.
      await page.locator('.talmeo-tuile-module').first().click();
      await attendreEcran(page, 'module');
      await installerHoteEnregistreur(page);
      await page.getByRole('button', { name: 'Lots à retirer / à écouler (PDF)' }).click();
      await expect
        .poll(() => page.locator('.talmeo-message > span').first().textContent(), DELAI)
        .toMatch(/^Fichier enregistré dans : \/home\/pharma\/Documents\/TALMEO Verolan\/lots-a-retirer-\d+\.pdf \(Paysage \(A4 horizontal\)\)$/);
      const appels = await appelsHote(page);
      const [commande, args] = appels[appels.length - 1];
      expect(commande).toBe('enregistrer_fichier_local');
      const pdf = relirePdf(Buffer.from(String(args.contenuBase64), 'base64'), 'lots-a-retirer');
      expect(pdf.taillePage).toBe('841.89 x 595.28');
      expect(pdf.texte).toContain('LOTS À RETIRER / À ÉCOULER');
      expect(pdf.texte).toMatch(/MED-ESSAI-PER.*LOT-PER-001.*Périmé depuis 10 j.*20\s+1 500 FCFA\s+30 000 FCFA/);
      expect(pdf.texte).toMatch(/TOTAL \(1\)\s+20\s+30 000 FCFA/);
      expect(pdf.texte).not.toContain('MED-ESSAI-SEUIL');
      expect(erreurs.filter((e) => !/WebSocket|\[vite\]/.test(e))).toEqual([]);
    } finally {
      await navigateur.fermer();
    }
  });

  // Screenshots for review only: taken with TALMEO_CAPTURES=1, like the other capture suites.
  it.skipIf(!CAPTURES_DEMANDEES)('captures du tableau de bord avec et sans alertes, 360 / 800 / 1280 px, deux thèmes', async () => {
    for (const taille of [
      { nom: 'telephone', width: 360, height: 740 },
      { nom: 'tablette', width: 800, height: 1000 },
      { nom: 'bureau', width: 1280, height: 800 },
    ]) {
      const navigateur = await lancerChromium({ viewport: { width: taille.width, height: taille.height } });
      try {
        const page = await navigateur.contexte.newPage();
        await premierDemarrage(page, serveur.url);
        const capturer = async (nom: string) => {
          for (const theme of ['clair', 'sombre']) {
            await page.evaluate((t) => document.documentElement.setAttribute('data-theme', t), theme);
            await page.locator('section.talmeo-alertes').screenshot({ path: `${DOSSIER}/${taille.nom}-${nom}-${theme}-panneau.png` });
            await page.screenshot({ path: `${DOSSIER}/${taille.nom}-${nom}-${theme}.png`, fullPage: true });
          }
        };
        await panneau(page).locator('.talmeo-alertes-calme').waitFor(DELAI);
        await capturer('sans-alertes');
        await page.getByRole('button', { name: 'Charger des exemples (5 modules)' }).click();
        const bande = { ...LOT_PERIME, code_produit: 'MED-ESSAI-BANDE', numero_lot: 'LOT-BAN-004', date_peremption: dans(20), quantite_stock: 12 };
        await ajouterFiches(page, {
          stock_medicaments: [LOT_PERIME, LOT_AU_SEUIL, bande, { ...bande, numero_lot: 'LOT-BAN-005', date_peremption: dans(75), quantite_stock: 30 }],
          ventes_comptoir: [VENTE_CREDIT],
        });
        await page.reload();
        await ligne(page, 'du').waitFor(DELAI);
        await capturer('alertes');
        await page.evaluate(() => document.documentElement.setAttribute('data-theme', 'clair'));
        await page.getByRole('button', { name: 'Voir : Lots périmés à retirer' }).click();
        await page.locator('.talmeo-filtre-alerte').waitFor(DELAI);
        await page.screenshot({ path: `${DOSSIER}/${taille.nom}-module-filtre.png` });
      } finally {
        await navigateur.fermer();
      }
    }
  });
});
