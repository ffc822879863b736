// The document actions from inside the module workspace, with a stand-in
// desktop host that records the files it is asked to write.
import { describe, expect, it } from 'vitest';
import { appelsHote, installerHoteEnregistreur } from './support/hoteEnregistreur';
import type { Page } from 'playwright-core';
import { capturerPage } from './support/captures';
import { TRAVAIL, DELAI_ECRAN } from './support/delais';
import { lancerChromium } from './support/navigateur';
import { serveurEtChromium } from './support/suite';
import { monter, nouvellePage, retour, semer } from './module/support';
import { demarrerServeurDocuments, relirePdf } from './documentsOutils';

/** The stand-in host, and `window.open` / `window.print` recorded instead of run. */
async function hote(page: Page): Promise<void> {
  await installerHoteEnregistreur(page);
  await page.evaluate(() => {
    const ouvertures: unknown[][] = [];
    (window as unknown as Record<string, unknown>).ouvertures = ouvertures;
    window.open = ((...a: unknown[]) => { ouvertures.push(a); return null; }) as typeof window.open;
    window.print = () => undefined;
  });
}

const message = (page: Page) => page.locator('.talmeo-message > span').first().textContent();

describe('documents depuis l’espace module', () => {
  const suite = serveurEtChromium({ serveur: demarrerServeurDocuments, chromium: { viewport: { width: 1280, height: 900 } } });

  it('fiche : Exporter PDF, Imprimer, WhatsApp, Aperçu fermé par le retour du shell ; liste : fiche vierge', async () => {
    const { page, erreurs } = await nouvellePage(suite.navigateur, suite.serveur);
    await semer(page, { exemples: true });
    await monter(page, { moduleId: 'module2' });
    await hote(page);

    await page.getByRole('button', { name: 'Fiche vierge' }).click();
    await expect.poll(() => message(page), TRAVAIL).toContain('Fichier enregistré dans : /home/pharma/Documents/TALMEO Verolan/fiche-vierge-module2-landscape.pdf (Paysage (A4 horizontal))');

    await page.getByRole('button', { name: 'Ouvrir' }).first().click();
    await page.getByRole('button', { name: 'Exporter PDF' }).click();
    await expect.poll(() => message(page), TRAVAIL).toMatch(/^Fichier enregistré dans : \/home\/pharma\/Documents\/TALMEO Verolan\/module2-portrait-\d+\.pdf \(Portrait \(A4 vertical\)\)/);
    const [, [, args]] = await appelsHote(page);
    const pdf = relirePdf(Buffer.from(String(args.contenuBase64), 'base64'), 'espace-fiche');
    expect(pdf.texte).toContain('VENTE / ORDONNANCE');
    expect(pdf.texte).toMatch(/Rubrique\s+Information enregistrée/);
    expect(pdf.texte).toContain('Mon Entreprise');

    await page.getByRole('button', { name: 'Imprimer', exact: true }).click();
    await expect.poll(() => message(page), { timeout: DELAI_ECRAN }).toBe("Aperçu d'impression A4 envoyé vers l'imprimante. (Portrait (A4 vertical))");

    await page.getByRole('button', { name: 'WhatsApp' }).click();
    await expect.poll(() => message(page), { timeout: DELAI_ECRAN }).toBe('WhatsApp ouvert avec le récapitulatif de la fiche.');
    // with the host, the link goes through it rather than a new tab
    const externes = (await appelsHote(page)).filter(([c]) => c === 'ouvrir_url_externe');
    expect(externes).toHaveLength(1);
    const url = String(externes[0][1].url);
    expect(url.startsWith('https://wa.me/')).toBe(true);
    expect(new URL(url).searchParams.get('text')).toMatch(/^\*Mon Entreprise — Vente \/ Ordonnance\*\n- /);

    await page.getByRole('button', { name: 'Aperçu' }).click();
    const dialogue = page.getByRole('dialog', { name: /^Visualiseur PDF A4 : / });
    await dialogue.waitFor();
    expect(await retour(page)).toBe(true);
    await dialogue.waitFor({ state: 'detached' });
    // the back request closed the preview only: the record view is still there
    await page.getByRole('button', { name: 'Exporter PDF' }).waitFor();
    expect(erreurs).toEqual([]);
    await page.close();
  });

  it('une orientation choisie dans l’aperçu sert aussitôt à l’espace : fiche vierge, aperçu et export de liste ; export et impression de fiche', async () => {
    const { page, erreurs } = await nouvellePage(suite.navigateur, suite.serveur);
    await semer(page, { exemples: true });
    await monter(page, { moduleId: 'module2' });
    await hote(page);
    const espace = page.locator('.talmeo-espace-module');
    const choisie = () => espace.getByRole('radio', { checked: true }).textContent();
    const dialogue = page.getByRole('dialog', { name: /^Visualiseur PDF A4 : / });
    const pied = dialogue.locator('.talmeo-apercu-pied');
    const dernierFichier = async () => String((await appelsHote(page)).at(-1)?.[1].nomFichier);

    // list: landscape by default, portrait chosen in the preview
    expect(await choisie()).toBe('Paysage');
    await espace.getByRole('button', { name: 'Aperçu' }).click();
    await expect.poll(() => pied.textContent(), { timeout: DELAI_ECRAN }).toMatch(/A4 Paysage · Page 1 sur 1$/);
    await dialogue.getByRole('button', { name: 'Portrait' }).click();
    await expect.poll(() => pied.textContent(), { timeout: DELAI_ECRAN }).toMatch(/A4 Portrait · Page 1 sur 1$/);
    await page.keyboard.press('Escape');
    await dialogue.waitFor({ state: 'detached' });
    expect(await choisie()).toBe('Portrait');
    // the blank form follows the list orientation changed during this visit (stored: landscape)
    await espace.getByRole('button', { name: 'Fiche vierge' }).click();
    await expect.poll(() => message(page), TRAVAIL).toBe(
      'Fichier enregistré dans : /home/pharma/Documents/TALMEO Verolan/fiche-vierge-module2-portrait.pdf (Portrait (A4 vertical))',
    );
    await espace.getByRole('button', { name: 'Aperçu' }).click();
    await expect.poll(() => pied.textContent(), { timeout: DELAI_ECRAN }).toMatch(/A4 Portrait · Page 1 sur 1$/);
    await page.keyboard.press('Escape');
    await dialogue.waitFor({ state: 'detached' });
    await espace.getByRole('checkbox', { name: 'Tout sélectionner' }).check();
    await espace.getByRole('button', { name: 'Exporter PDF sélection' }).click();
    await expect.poll(() => message(page), TRAVAIL).toMatch(/module2-portrait-\d+\.pdf \(Portrait \(A4 vertical\)\)$/);
    const [, args] = (await appelsHote(page)).at(-1) ?? [];
    expect(relirePdf(Buffer.from(String(args?.contenuBase64), 'base64'), 'espace-selection-portrait').taillePage).toMatch(/^595\.2\d x 841\.8\d$/);

    // record: portrait by default, landscape chosen in the preview
    await espace.getByRole('button', { name: 'Ouvrir' }).first().click();
    expect(await choisie()).toBe('Portrait');
    await espace.getByRole('button', { name: 'Aperçu' }).click();
    await dialogue.getByRole('button', { name: 'Paysage' }).click();
    await expect.poll(() => pied.textContent(), { timeout: DELAI_ECRAN }).toMatch(/A4 Paysage · Page 1 sur 1$/);
    await page.keyboard.press('Escape');
    await dialogue.waitFor({ state: 'detached' });
    expect(await choisie()).toBe('Paysage');
    await espace.getByRole('button', { name: 'Exporter PDF' }).click();
    await expect.poll(() => message(page), TRAVAIL).toMatch(/module2-landscape-\d+\.pdf \(Paysage \(A4 horizontal\)\)$/);
    expect(await dernierFichier()).toMatch(/^module2-landscape-\d+\.pdf$/);
    await espace.getByRole('button', { name: 'Imprimer', exact: true }).click();
    await expect.poll(() => message(page), { timeout: DELAI_ECRAN }).toBe("Aperçu d'impression A4 envoyé vers l'imprimante. (Paysage (A4 horizontal))");
    expect(await page.locator('#talmeo-zone-impression').getAttribute('class')).toBe('talmeo-impression-doc');
    expect(await page.locator('#talmeo-zone-impression-style').textContent()).toContain('size:A4 landscape');
    // both choices are remembered for the next visit
    expect(JSON.parse((await page.evaluate(() => localStorage.getItem('talmeo-doc-orientation-v1'))) ?? '{}')).toMatchObject({ liste: 'portrait', fiche: 'landscape' });
    expect(erreurs).toEqual([]);
    await page.close();
  });

  it('l’aperçu s’en va avec l’espace : changement de module, puis espace démonté', async () => {
    const { page, erreurs } = await nouvellePage(suite.navigateur, suite.serveur);
    await semer(page, { exemples: true });
    await monter(page, { moduleId: 'module2' });
    const dialogue = page.getByRole('dialog', { name: /^Visualiseur PDF A4 : / });
    await page.getByRole('button', { name: 'Aperçu' }).click();
    await dialogue.waitFor();
    await page.evaluate("window.essai.changer({ moduleId: 'module1' })");
    await dialogue.waitFor({ state: 'detached' });
    await page.getByRole('searchbox', { name: 'Rechercher dans Stock médicaments, lots et péremptions' }).waitFor();
    await page.getByRole('button', { name: 'Aperçu' }).click();
    await dialogue.waitFor();
    await page.evaluate('window.essai.demonter()');
    await dialogue.waitFor({ state: 'detached' });
    expect(await page.locator('.talmeo-apercu-hote').count()).toBe(0);
    expect(erreurs).toEqual([]);
    await page.close();
  });

  it('au téléphone, « PDF interne » ouvre l’aperçu au lieu d’exporter', async () => {
    const petit = await lancerChromium({ viewport: { width: 360, height: 740 } });
    try {
      const { page } = await nouvellePage(petit, suite.serveur);
      await semer(page, { exemples: true });
      await monter(page, { moduleId: 'module2' });
      await hote(page);
      await page.locator('[aria-label^="Actions pour"]').first().click();
      await page.getByRole('button', { name: 'Ouvrir la fiche détaillée' }).click();
      await page.getByRole('button', { name: 'PDF interne' }).click();
      await page.getByRole('dialog', { name: /^Visualiseur PDF A4 : Vente \/ Ordonnance/ }).waitFor();
      expect(await appelsHote(page)).toEqual([]);
      await capturerPage(page, 'documents', 'espace-telephone-apercu');
      await page.close();
    } finally {
      await petit.fermer();
    }
  });
});
