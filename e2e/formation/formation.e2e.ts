/**
 * Training mode, the Formation screen, certificates and diploma, and the
 * offline guide, in the built application over Chromium's real IndexedDB.
 */
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import type { Locator, Page } from 'playwright-core';
import { relirePdf } from '../documentsOutils';
import { lancerChromium, type Navigateur } from '../support/navigateur';
import { servirDist, type Serveur } from '../support/serveurs';
import { attendreEcran, ecranCourant, lireTable, premierDemarrage, surveillerErreurs } from '../shell/outils';
import { DELAI_ECRAN } from '../support/delais';

const BANNIERE = 'Mode formation — Données fictives isolées';
const BONNES = [0, 1, 1, 0, 1];
const DELAI = { timeout: 30_000 };

const laterale = (page: Page) => page.getByRole('navigation', { name: 'Navigation principale' });
const carte = (page: Page, moduleId: string) => page.locator(`.talmeo-carte-formation[data-module="${moduleId}"]`);

async function ouvrirFormation(page: Page): Promise<void> {
  await laterale(page).getByRole('button', { name: 'Formation', exact: true }).click();
  await attendreEcran(page, 'formation');
  await page.locator('.talmeo-formation-cartes[aria-busy="false"]').waitFor(DELAI);
}

/** Answers the open evaluation: `justes` questions right, the others wrong, `sautees` left blank. */
async function repondre(dialogue: Locator, justes: number, sautees = 0): Promise<void> {
  for (let i = 0; i < 5 - sautees; i++) {
    const choix = i < justes ? BONNES[i] : (BONNES[i] + 1) % 3;
    await dialogue.locator('fieldset').nth(i).getByRole('radio').nth(choix).check();
  }
}

async function evaluer(page: Page, moduleId: string, justes: number): Promise<string> {
  await carte(page, moduleId).getByRole('button', { name: "Passer l'évaluation (/20)" }).click();
  const dialogue = page.getByRole('dialog', { name: /^Évaluation vérifiée — / });
  await repondre(dialogue, justes);
  await dialogue.getByRole('button', { name: 'Corriger et noter (/20)' }).click();
  await dialogue.waitFor({ state: 'detached', ...DELAI });
  return (await page.locator('.talmeo-formation-message > span').textContent()) ?? '';
}

describe('formation', () => {
  let serveur: Serveur;
  let navigateur: Navigateur | null = null;
  beforeAll(async () => {
    serveur = await servirDist();
  });
  beforeEach(async () => {
    // A fresh profile per case: empty database, no remembered session.
    navigateur = await lancerChromium({ viewport: { width: 1280, height: 900 } });
  });
  afterEach(async () => {
    await navigateur?.fermer();
    navigateur = null;
  });
  afterAll(async () => {
    await serveur?.fermer();
  });
  const nouvellePage = () => (navigateur as Navigateur).contexte.newPage();

  it('a training record stays apart from real data, leaves no journal entry, and its deletion is journalled; the banner is on every screen', async () => {
    const page = await nouvellePage();
    const erreurs = surveillerErreurs(page);
    await premierDemarrage(page, serveur.url);
    await ouvrirFormation(page);
    await expect.poll(() => page.getByTestId('progression-formation').textContent(), DELAI).toBe(
      'Apprenant : Proprietaire · Progression : 0 module(s) réussi(s) sur 5 (seuil de réussite : 14/20).',
    );
    await expect.poll(() => carte(page, 'module1').locator('.talmeo-carte-formation-ligne').textContent(), DELAI).toBe(
      "Exercice guidé sur « Médicament en stock » · Fiches d'entraînement créées : 0 · Note : À évaluer",
    );
    expect(await page.getByText(BANNIERE).count()).toBe(0);

    await carte(page, 'module1').getByRole('button', { name: "S'entraîner en mode formation" }).click();
    await page.locator('.talmeo-espace[data-module="module1"]').waitFor();
    await page.getByText(BANNIERE).waitFor();
    await page.getByRole('button', { name: 'Ajouter Médicament en stock' }).click();
    await page.locator('#f-designation_med').fill('Exercice de formation');
    for (const [cle, v] of [['numero_lot', 'L1'], ['emplacement_rayon', 'R1'], ['quantite_stock', '3'], ['seuil_alerte', '1'], ['prix_unitaire', '100']]) {
      await page.locator(`#f-${cle}`).fill(v);
    }
    await page.getByRole('button', { name: 'Enregistrer', exact: true }).click();
    await page.getByText('Enregistrement créé avec succès.').waitFor(DELAI);

    const [fiche] = await lireTable(page, 'stock_medicaments');
    expect(fiche).toMatchObject({ designation_med: 'Exercice de formation', est_formation: true });
    const journal = () => lireTable(page, 'journal');
    expect((await journal()).filter((e) => String(e.cible).startsWith('stock_medicaments'))).toEqual([]);

    // Navigating elsewhere keeps training mode, with its banner on every screen.
    for (const [libelle, ecran] of [
      ['Accueil', 'accueil'],
      ['Aide', 'aide'],
      ['À propos', 'apropos'],
      ['Audit', 'journal'],
      ['Équipe', 'equipe'],
      ['Ventes', 'module'],
      ['Formation', 'formation'],
    ]) {
      await laterale(page).getByRole('button', { name: new RegExp(`^${libelle}`) }).first().click();
      await attendreEcran(page, ecran);
      expect(await page.getByText(BANNIERE).isVisible()).toBe(true);
    }
    await page.locator('.talmeo-formation-cartes[aria-busy="false"]').waitFor(DELAI);
    await expect.poll(() => carte(page, 'module1').locator('.talmeo-carte-formation-ligne strong').first().textContent(), DELAI).toBe('1');

    await page.getByRole('button', { name: 'Revenir au mode opérationnel' }).click();
    await expect.poll(() => page.getByText(BANNIERE).count(), DELAI).toBe(0);
    await laterale(page).getByRole('button', { name: /^Stock/ }).click();
    await page.locator('.talmeo-espace[data-module="module1"]').waitFor();
    await page.locator('.talmeo-compte').waitFor();
    await expect.poll(() => page.locator('.talmeo-compte').textContent(), DELAI).toBe('0 élément');
    expect(await page.getByText('Exercice de formation').count()).toBe(0);
    await laterale(page).getByRole('button', { name: 'Accueil' }).click();
    await expect.poll(() => page.getByTestId('total-enregistrements').textContent(), { timeout: DELAI_ECRAN }).toBe('0');

    // Back in training mode: the record is there and its deletion goes through the journal.
    await ouvrirFormation(page);
    await carte(page, 'module1').getByRole('button', { name: "S'entraîner en mode formation" }).click();
    await page.getByRole('checkbox', { name: `Sélectionner ${String(fiche.code_produit)}` }).check();
    await page.getByRole('button', { name: 'Supprimer (1)' }).click();
    await page.getByRole('dialog', { name: 'Confirmer la suppression' }).getByRole('button', { name: 'Confirmer la suppression' }).click();
    await page.getByText('1 élément(s) supprimé(s) définitivement.').waitFor(DELAI);
    expect(await lireTable(page, 'stock_medicaments')).toEqual([]);
    expect((await journal()).filter((e) => e.cible === 'stock_medicaments').map((e) => e.action)).toEqual(['SUPPRESSION_GROUPEE']);
    expect(erreurs).toEqual([]);
  });

  it('evaluations are marked out of 20; five passes give the diploma; the certificate PDF holds learner, module and mark', async () => {
    const page = await nouvellePage();
    const erreurs = surveillerErreurs(page);
    await premierDemarrage(page, serveur.url);
    await ouvrirFormation(page);

    // Fewer than five answers: refused inside the evaluation, answers kept.
    await carte(page, 'module1').getByRole('button', { name: "Passer l'évaluation (/20)" }).click();
    const dialogue = page.getByRole('dialog', { name: 'Évaluation vérifiée — Stock médicaments, lots et péremptions (notée sur 20)' });
    await expect.poll(() => dialogue.locator('legend').first().textContent(), DELAI).toBe(
      'Question 1/5 — Quel objet métier principal gère le module « Stock médicaments, lots et péremptions » ?',
    );
    await repondre(dialogue, 4, 1);
    await dialogue.getByRole('button', { name: 'Corriger et noter (/20)' }).click();
    await dialogue.getByText("Répondez à l'ensemble des 5 questions avant de valider votre évaluation.").waitFor();
    expect(await dialogue.getByRole('radio', { checked: true }).count()).toBe(4);
    await dialogue.getByRole('button', { name: 'Annuler' }).click();
    expect(await lireTable(page, 'formation')).toEqual([]);

    expect(await evaluer(page, 'module1', 3)).toBe('Note obtenue : 12/20 (3/5). Le seuil requis est de 14/20 — relisez le guide et réessayez.');
    await expect.poll(() => carte(page, 'module1').locator('.talmeo-badge-formation').textContent(), DELAI).toBe('À reprendre');
    expect(await carte(page, 'module1').getByRole('button', { name: 'Certificat officiel' }).count()).toBe(0);
    expect(await evaluer(page, 'module1', 5)).toBe(
      'Évaluation réussie pour « Stock médicaments, lots et péremptions » : 20/20 (5/5 bonnes réponses). Certificat officiel débloqué !',
    );
    await expect.poll(() => carte(page, 'module1').locator('.talmeo-badge-formation').textContent(), DELAI).toBe('Réussi');
    await page.getByRole('button', { name: 'Fermer', exact: true }).click();
    await expect.poll(() => page.locator('.talmeo-formation-message').count(), DELAI).toBe(0);

    expect(await page.locator('.talmeo-carte-diplome').count()).toBe(0);
    for (const id of ['module2', 'module3', 'module4']) await evaluer(page, id, 4);
    expect(await page.locator('.talmeo-carte-diplome').count()).toBe(0);
    await evaluer(page, 'module5', 4);
    await page.getByRole('heading', { name: 'Diplôme officiel TALMEO de fin de formation acquis' }).waitFor();
    await page.getByText('Tous les 5 modules ont atteint le seuil de 14/20.').waitFor();
    await expect.poll(() => page.getByTestId('progression-formation').textContent(), DELAI).toContain('5 module(s) réussi(s) sur 5');

    // The diploma: a new reference at each opening; the back request closes it.
    const references: string[] = [];
    for (let i = 0; i < 2; i++) {
      await page.getByRole('button', { name: 'Ouvrir le diplôme officiel TALMEO' }).click();
      const diplome = page.getByRole('dialog', { name: 'Diplôme officiel TALMEO' });
      await diplome.getByText("TALMEO certifie que Proprietaire a réussi l'intégralité des 5 modules de formation à l'utilisation de TALMEO Verolan.").waitFor();
      references.push((await diplome.locator('.talmeo-titre-feuille').getAttribute('data-reference')) ?? '');
      if (i === 0) await diplome.getByRole('button', { name: 'Fermer' }).click();
      else await page.evaluate(() => window.dispatchEvent(new Event('talmeo-back')));
      await diplome.waitFor({ state: 'detached' });
    }
    expect(references[0]).toMatch(/^DIPL-XOV-\d{4}$/);
    expect(references[1]).toMatch(/^DIPL-XOV-\d{4}$/);
    expect(references[0]).not.toBe(references[1]);
    expect(await ecranCourant(page)).toBe('formation');

    // The module certificate: stored reference and mark; the official PDF through the browser download.
    const [stocke] = (await lireTable(page, 'formation')).filter((r) => r.module_id === 'module1');
    expect(stocke).toMatchObject({ id: 'Proprietaire::module1', apprenant_id: 'Proprietaire', etat: 'reussi', note: 20 });
    await carte(page, 'module1').getByRole('button', { name: 'Certificat officiel' }).click();
    const certificat = page.getByRole('dialog', { name: 'Certificat de réussite TALMEO' });
    await certificat.getByText(`Réf. : ${String(stocke.reference)}`).waitFor();
    await certificat
      .getByText('TALMEO certifie que Proprietaire a réussi le module « Stock médicaments, lots et péremptions » de TALMEO Verolan avec la note vérifiée de 20/20.')
      .waitFor();
    const [telechargement] = await Promise.all([
      page.waitForEvent('download', { timeout: 60_000 }),
      certificat.getByRole('button', { name: 'Télécharger en PDF officiel' }).click(),
    ]);
    expect(telechargement.suggestedFilename()).toBe(`Certificat-TALMEO-${String(stocke.reference)}.pdf`);
    await certificat.getByText(`Fichier « Certificat-TALMEO-${String(stocke.reference)}.pdf » téléchargé.`).waitFor(DELAI);
    const { readFile } = await import('node:fs/promises');
    const pdf = relirePdf(await readFile(await telechargement.path()), 'certificat-formation');
    expect(pdf.texte).toContain('CERTIFICAT OFFICIEL DE RÉUSSITE DE MODULE');
    expect(pdf.texte).toContain('Proprietaire');
    expect(pdf.texte).toMatch(/Stock médicaments, lots et péremptions — Note\s+20\/20/);
    expect(erreurs).toEqual([]);
  });

  it('the guide opens the Formation and each module, with the usual back behaviour', async () => {
    const page = await nouvellePage();
    await premierDemarrage(page, serveur.url);
    await page.getByRole('button', { name: 'Guide interactif' }).click();
    await attendreEcran(page, 'aide');
    await page.getByRole('heading', { name: 'Aide interactive hors ligne — TALMEO Verolan' }).waitFor();
    await page.getByRole('heading', { name: 'Travail 100 % hors ligne et données locales' }).waitFor();
    expect(await page.getByRole('button', { name: 'Prise en main' }).getAttribute('aria-pressed')).toBe('true');

    await page.locator('.talmeo-guide-onglets').getByRole('button', { name: 'Stock & Lots' }).click();
    expect(await ecranCourant(page)).toBe('aide');
    await page.getByRole('heading', { name: 'Module : Stock médicaments, lots et péremptions' }).waitFor();
    const texte = await page.locator('.talmeo-guide-page').textContent();
    expect(texte).toContain(
      'Objet géré : Médicament en stock · Document associé : Inventaire valorisé des stocks, lots et péremptions A4.',
    );
    expect(texte).toContain(
      'Renseignez les champs obligatoires : Code CIP / Réf., Médicament & Dosage, Classe thérapeutique, N° de lot, Date péremption, Rayon / Tiroir, Quantité boîtes, Seuil mini, Prix vente TTC, État stock.',
    );
    await page.getByRole('button', { name: 'Ouvrir Stock médicaments, lots et péremptions' }).click();
    await page.locator('.talmeo-espace[data-module="module1"]').waitFor();
    await page.evaluate(() => window.dispatchEvent(new Event('talmeo-back')));
    await attendreEcran(page, 'aide');

    await page.getByRole('button', { name: 'Ouvrir la Formation' }).click();
    await attendreEcran(page, 'formation');
    await page.evaluate(() => window.dispatchEvent(new Event('talmeo-back')));
    await attendreEcran(page, 'aide');

    await laterale(page).getByRole('button', { name: 'À propos' }).click();
    await page.getByRole('heading', { name: 'À propos — TALMEO Verolan' }).waitFor();
    await page.getByText('Version publique 1.0.1').waitFor();
  });
});
