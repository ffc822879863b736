import { describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { capturerPage } from './support/captures';
import { TRAVAIL, DELAI_ECRAN } from './support/delais';
import type { Navigateur } from './support/navigateur';
import type { Serveur } from './support/serveurs';
import { serveurEtChromium } from './support/suite';
import { capturer, demarrerServeurDocuments, relirePdf } from './documentsOutils';

// A blank page of the dev server's origin, with a stand-in for the application's screen.
const PAGE_ESSAI = `<!doctype html><html lang="fr"><head><meta charset="utf-8"><title>Essai</title></head>
<body><nav id="racine">MENU-APPLICATION Tableau de bord Paramètres</nav></body></html>`;

declare global {
  interface Window {
    importer(chemin: string): Promise<Record<string, any>>;
    essai: {
      demande(n: number, type: 'fiche' | 'liste', orientation: 'portrait' | 'landscape'): unknown;
      appels: unknown[][];
      ouvertures: unknown[][];
    };
  }
}

async function ouvrir(navigateur: Navigateur, serveur: Serveur, hote: boolean): Promise<Page> {
  const page = await navigateur.contexte.newPage();
  const adresse = `${serveur.url}essai-documents`;
  await page.route(adresse, (r) => r.fulfill({ contentType: 'text/html; charset=utf-8', body: PAGE_ESSAI }));
  await page.goto(adresse);
  // a string, so that the test runner does not rewrite the page's dynamic import
  await page.evaluate('window.importer = (chemin) => import(chemin)');
  await page.evaluate(async (avecHote) => {
    const moteur = await window.importer('/engine/index.ts');
    (await window.importer('/ui/apercu/monterPourEssai.tsx')).monterZoneApercu();
    const appels: unknown[][] = [];
    const ouvertures: unknown[][] = [];
    window.open = ((...a: unknown[]) => { ouvertures.push(a); return null; }) as typeof window.open;
    if (avecHote) {
      (window as unknown as Record<string, unknown>).__TALMEO__ = {
        core: {
          invoke: async (commande: string, args: Record<string, unknown>) => {
            appels.push([commande, args]);
            return commande === 'enregistrer_fichier_local' ? `/home/pharma/Documents/TALMEO Verolan/${args.nomFichier}` : true;
          },
        },
      };
    }
    const structure = { nomOrganisme: 'Pharmacie du Port', mentionsDroite: 'République du Congo', villeSignature: 'Pointe-Noire', signataireNom: 'N. Mbemba' };
    window.essai = {
      appels,
      ouvertures,
      demande(n, type, orientation) {
        const fiches = Array.from({ length: n }, (_, i) => ({
          id: `id-${i + 1}`, op_uuid: '', version_enregistrement: 1, cree_le: '', modifie_le: '', est_exemple: false, est_formation: false,
          numero_vente: `VTE-${String(i + 1).padStart(4, '0')}`, date_vente: '12/12/2026', code_produit: 'PARA500', nom_client: `Client ${i + 1}`,
          quantite: 1, prix_unitaire: 1000, montant_total: 1000, montant_verse: 1000, statut: 'Encaissé',
        }));
        return { module: moteur.moduleVentes, fiches, titre: type === 'fiche' ? 'Vente / Ordonnance' : 'État — Ventes', type, orientation, devise: 'FCFA', structure };
      },
    };
  }, hote);
  return page;
}

describe('documents dans Chromium', () => {
  const suite = serveurEtChromium({ serveur: demarrerServeurDocuments, chromium: { viewport: { width: 1280, height: 900 } } });

  it('aperçu : 17 lignes en portrait sur 2 pages, totaux et signature en dernière page, zoom borné, Échap ferme', async () => {
    const page = await ouvrir(suite.navigateur, suite.serveur, false);
    await page.evaluate(async () => {
      const a = await window.importer('/ui/apercu/actionsDocuments.tsx');
      await a.actionsDocuments.apercu(window.essai.demande(17, 'liste', 'portrait'));
    });
    const dialogue = page.getByRole('dialog', { name: 'Visualiseur PDF A4 : État — Ventes' });
    await dialogue.waitFor();
    const pied = dialogue.locator('.talmeo-apercu-pied');
    await expect.poll(() => pied.textContent(), { timeout: DELAI_ECRAN }).toBe('A4 Portrait · Page 1 sur 2');
    expect(await dialogue.locator('tbody tr').count()).toBe(16);
    expect(await page.evaluate(() => document.activeElement?.getAttribute('aria-label'))).toBe('Visualiseur PDF A4 : État — Ventes');
    expect(await dialogue.locator('.talmeo-apercu-totaux').count()).toBe(0);
    expect(await dialogue.locator('.talmeo-apercu-signature').count()).toBe(0);
    expect(await dialogue.getByText('Format Portrait (A4 vertical) (210 × 297 mm) · 6 colonnes').count()).toBe(1);
    await capturerPage(page, 'documents', 'apercu-portrait-p1');
    expect(await dialogue.getByRole('button', { name: 'Préc.' }).isDisabled()).toBe(true);
    await dialogue.getByRole('button', { name: 'Suiv.' }).click();
    expect(await pied.textContent()).toBe('A4 Portrait · Page 2 sur 2');
    expect(await dialogue.locator('tbody tr').count()).toBe(2);
    expect(await dialogue.locator('.talmeo-apercu-totaux').textContent()).toContain('TOTAL (17)');
    // the totals row is the second row here: its own fill, not the zebra's
    expect(await dialogue.locator('.talmeo-apercu-totaux td').first().evaluate((e) => getComputedStyle(e).backgroundColor)).toBe('rgb(238, 242, 255)');
    expect(await dialogue.locator('.talmeo-apercu-signature').textContent()).toContain('Fait à Pointe-Noire');
    expect(await dialogue.getByRole('button', { name: 'Suiv.' }).isDisabled()).toBe(true);
    await capturerPage(page, 'documents', 'apercu-portrait-p2');

    const zoom = dialogue.locator('.talmeo-apercu-zoom');
    for (let i = 0; i < 12; i++) await dialogue.getByRole('button', { name: '−' }).click();
    expect(await zoom.textContent()).toBe('20 %');
    for (let i = 0; i < 20; i++) await dialogue.getByRole('button', { name: '+' }).click();
    expect(await zoom.textContent()).toBe('200 %');
    await dialogue.getByRole('button', { name: 'Page' }).click();
    expect(Number((await zoom.textContent())?.replace(' %', ''))).toBeLessThanOrEqual(100);
    await dialogue.getByRole('button', { name: 'Plein écran' }).click();
    await dialogue.getByRole('button', { name: 'Réduire' }).waitFor();

    // orientation switch: back to page 1, 17 rows → 10 + 7, remembered for lists
    await dialogue.getByRole('button', { name: 'Paysage' }).click();
    await expect.poll(() => pied.textContent(), { timeout: DELAI_ECRAN }).toBe('A4 Paysage · Page 1 sur 2');
    expect(await dialogue.locator('tbody tr').count()).toBe(10);
    expect(JSON.parse((await page.evaluate(() => localStorage.getItem('talmeo-doc-orientation-v1'))) ?? '{}')).toMatchObject({ liste: 'landscape', derniere: 'landscape' });
    await capturerPage(page, 'documents', 'apercu-paysage');
    await dialogue.getByRole('button', { name: 'Suiv.' }).click();
    expect(await dialogue.locator('tbody tr').count()).toBe(8);

    await page.keyboard.press('Escape');
    await dialogue.waitFor({ state: 'detached' });
    await page.close();
  });

  it('aperçu d’une liste avec l’hôte : « Partager » enregistre le PDF, « Imprimer » et « Enregistrer PDF » disent leur résultat', async () => {
    const page = await ouvrir(suite.navigateur, suite.serveur, true);
    await page.evaluate(async () => {
      window.print = () => undefined;
      const a = await window.importer('/ui/apercu/actionsDocuments.tsx');
      await a.actionsDocuments.apercu(window.essai.demande(3, 'liste', 'portrait'));
    });
    const dialogue = page.getByRole('dialog', { name: 'Visualiseur PDF A4 : État — Ventes' });
    const statut = dialogue.getByRole('status');
    await dialogue.getByRole('button', { name: 'Partager' }).click();
    // the first PDF of the page: worker start, pdfmake and its fonts loaded, then rendering
    await expect.poll(() => statut.textContent(), TRAVAIL).toBe('Fichier prêt à partager : /home/pharma/Documents/TALMEO Verolan/module2-portrait.pdf');
    await dialogue.getByRole('button', { name: 'Imprimer' }).click();
    await expect.poll(() => statut.textContent(), { timeout: DELAI_ECRAN }).toBe("Aperçu d'impression A4 envoyé vers l'imprimante. (Portrait (A4 vertical))");
    await dialogue.getByRole('button', { name: 'Enregistrer PDF' }).click();
    await expect.poll(() => statut.textContent(), TRAVAIL).toMatch(/^Fichier enregistré dans : \/home\/pharma\/Documents\/TALMEO Verolan\/module2-portrait-\d+\.pdf \(Portrait \(A4 vertical\)\)$/);
    await dialogue.getByRole('button', { name: 'Externe' }).click();
    await expect.poll(async () => (await page.evaluate(() => window.essai.appels)).length, TRAVAIL).toBe(3);
    const appels = await page.evaluate(() => window.essai.appels) as [string, Record<string, unknown>][];
    expect(appels.map(([c, a]) => [c, a.ouvrirApres])).toEqual([
      ['enregistrer_fichier_local', false],
      ['enregistrer_fichier_local', false],
      ['enregistrer_fichier_local', true],
    ]);
    await page.close();
  });

  it('aperçu d’une fiche au téléphone : plein écran, « Partager » ouvre WhatsApp avec le récapitulatif', async () => {
    const page = await ouvrir(suite.navigateur, suite.serveur, false);
    await page.setViewportSize({ width: 360, height: 740 });
    await page.evaluate(async () => {
      const a = await window.importer('/ui/apercu/actionsDocuments.tsx');
      await a.actionsDocuments.apercu(window.essai.demande(1, 'fiche', 'portrait'));
    });
    const dialogue = page.getByRole('dialog', { name: 'Visualiseur PDF A4 : Vente / Ordonnance' });
    await dialogue.waitFor();
    expect(await dialogue.locator('.talmeo-apercu-libelle').first().textContent()).toBe('N° ticket / ord.');
    const boite = await dialogue.boundingBox();
    expect(boite?.width).toBe(360);
    await capturerPage(page, 'documents', 'apercu-telephone');
    await dialogue.getByRole('button', { name: 'Partager' }).click();
    await dialogue.getByText('WhatsApp ouvert avec le récapitulatif de la fiche.').waitFor();
    const [[url]] = await page.evaluate(() => window.essai.ouvertures) as string[][];
    expect(url.startsWith('https://wa.me/')).toBe(true);
    expect(new URL(url).searchParams.get('text')).toMatch(/^\*Pharmacie du Port — Vente \/ Ordonnance\*\n- N° ticket \/ ord\. : VTE-0001/);
    await dialogue.getByRole('button', { name: "Retour à l'écran précédent" }).click();
    await dialogue.waitFor({ state: 'detached' });
    await page.close();
  });

  it('export PDF avec l’hôte : fichier écrit dans Documents, message « Fichier enregistré dans : … », PDF correct', async () => {
    const page = await ouvrir(suite.navigateur, suite.serveur, true);
    const r = await page.evaluate(async () => {
      const a = await window.importer('/ui/apercu/actionsDocuments.tsx');
      return a.actionsDocuments.exporterPdf(window.essai.demande(2, 'liste', 'landscape'));
    });
    const [[commande, args]] = await page.evaluate(() => window.essai.appels) as [string, Record<string, unknown>][];
    expect(commande).toBe('enregistrer_fichier_local');
    expect(args.nomFichier).toMatch(/^module2-landscape-\d{13}\.pdf$/);
    expect(args.ouvrirApres).toBe(false);
    expect(r).toEqual({ ok: true, message: `Fichier enregistré dans : /home/pharma/Documents/TALMEO Verolan/${args.nomFichier}` });
    const pdf = relirePdf(Buffer.from(String(args.contenuBase64), 'base64'), 'chromium-liste');
    capturer(pdf.chemin, 'chromium-liste');
    expect(pdf.taillePage).toMatch(/^841\.8\d x 595\.2\d$/);
    expect(pdf.texte).toContain('ÉTAT — VENTES');
    expect(pdf.texte).toContain('TOTAL (2)');
    expect(pdf.texte).toContain('A4 Paysage · Page 1 sur 1');
    await page.close();
  });

  it('images du profil en WebP : redessinées pour le PDF (logo, signature, cachet intégrés)', async () => {
    const page = await ouvrir(suite.navigateur, suite.serveur, true);
    await page.evaluate(async () => {
      const a = await window.importer('/ui/apercu/actionsDocuments.tsx');
      const toile = document.createElement('canvas');
      toile.width = 80;
      toile.height = 40;
      const ctx = toile.getContext('2d') as CanvasRenderingContext2D;
      ctx.fillStyle = '#1D3F91';
      ctx.fillRect(0, 0, 80, 40);
      const webp = toile.toDataURL('image/webp');
      const d = window.essai.demande(1, 'fiche', 'portrait') as { structure: Record<string, unknown> };
      Object.assign(d.structure, { afficherLogo: true, logoDataUrl: webp, apposerSignature: true, signatureDataUrl: webp, apposerCachet: true, cachetDataUrl: toile.toDataURL('image/png') });
      return a.actionsDocuments.exporterPdf(d);
    });
    const [[, args]] = await page.evaluate(() => window.essai.appels) as [string, Record<string, unknown>][];
    const pdf = relirePdf(Buffer.from(String(args.contenuBase64), 'base64'), 'chromium-images');
    const { execFileSync } = await import('node:child_process');
    // one "image" line per embedded picture (transparency masks are listed apart as "smask")
    const images = execFileSync('pdfimages', ['-list', pdf.chemin], { encoding: 'utf8' }).trim().split('\n').slice(2).filter((l) => l.split(/\s+/)[3] === 'image');
    expect(images).toHaveLength(3);
    expect(pdf.texte).toContain('Signature importée');
    await page.close();
  });

  it('diplôme : enregistré par l’hôte sous « Diplome-TALMEO-{référence}.pdf », non ouvert', async () => {
    const page = await ouvrir(suite.navigateur, suite.serveur, true);
    const r = await page.evaluate(async () => {
      const t = await window.importer('/documents/titreFormation.ts');
      const res = await t.exporterTitreFormation({ typeTitre: 'diplome', reference: 'DIP-7', apprenant: 'Awa Diallo', dateReussite: '12/12/2026', dateDelivrance: '13/12/2026' });
      return { ok: res.ok, message: res.message };
    });
    const [[, args]] = await page.evaluate(() => window.essai.appels) as [string, Record<string, unknown>][];
    expect(args).toMatchObject({ nomFichier: 'Diplome-TALMEO-DIP-7.pdf', ouvrirApres: false });
    expect(r).toEqual({ ok: true, message: 'Fichier enregistré dans : /home/pharma/Documents/TALMEO Verolan/Diplome-TALMEO-DIP-7.pdf' });
    const pdf = relirePdf(Buffer.from(String(args.contenuBase64), 'base64'), 'chromium-diplome');
    capturer(pdf.chemin, 'chromium-diplome');
    expect(pdf.texte).toContain('DIPLÔME OFFICIEL TALMEO DE FIN DE FORMATION');
    expect(pdf.texte).toContain('Awa Diallo');
    await page.close();
  });

  it('fiche vierge sans hôte : téléchargée par le navigateur', async () => {
    const page = await ouvrir(suite.navigateur, suite.serveur, false);
    const [telechargement, r] = await Promise.all([
      page.waitForEvent('download', TRAVAIL),
      page.evaluate(async () => {
        const a = await window.importer('/ui/apercu/actionsDocuments.tsx');
        const moteur = await window.importer('/engine/index.ts');
        return a.actionsDocuments.ficheVierge(moteur.moduleStock, { nomOrganisme: 'Pharmacie du Port' }, 'portrait');
      }),
    ]);
    expect(telechargement.suggestedFilename()).toBe('fiche-vierge-module1-portrait.pdf');
    expect(r.ok).toBe(true);
    const chemin = await telechargement.path();
    const { readFileSync } = await import('node:fs');
    const pdf = relirePdf(readFileSync(chemin), 'chromium-vierge');
    expect(pdf.texte).toContain('FICHE DE SAISIE VIERGE');
    expect(pdf.texte).toMatch(/Repère/);
    await page.close();
  });

  it('impression dans la fenêtre de bureau : le document seul est imprimé, en-tête répété sur chaque page', async () => {
    const page = await ouvrir(suite.navigateur, suite.serveur, true);
    const r = await page.evaluate(async () => {
      window.print = () => undefined;
      const a = await window.importer('/ui/apercu/actionsDocuments.tsx');
      return a.actionsDocuments.imprimer(window.essai.demande(59, 'liste', 'landscape'));
    });
    expect(r).toEqual({ ok: true, message: "Aperçu d'impression A4 envoyé vers l'imprimante. (Paysage (A4 horizontal))" });
    expect(await page.locator('#talmeo-zone-impression').isVisible()).toBe(false);
    // 59 rows: the totals row falls on an even position and keeps its own fill
    expect(await page.locator('#talmeo-zone-impression tr.talmeo-imp-totaux td').first().evaluate((e) => getComputedStyle(e).backgroundColor)).toBe('rgb(228, 231, 236)');
    await page.emulateMedia({ media: 'print' });
    const pdf = relirePdf(await page.pdf({ preferCSSPageSize: true, printBackground: true }), 'impression-fenetre');
    capturer(pdf.chemin, 'impression-fenetre');
    expect(pdf.taillePage).toMatch(/^84[12]\.\d+ x 59[45]\.\d+$/);
    expect(pdf.nombrePages).toBeGreaterThan(1);
    expect(pdf.texte).not.toContain('MENU-APPLICATION');
    expect(pdf.texte).toContain('ÉTAT — VENTES');
    for (const p of pdf.pages) expect(p).toMatch(/N° ticket \/ ord\.\s+Date délivrance/);
    for (const n of ['0001', '0030', '0059']) expect(pdf.texte.split(`VTE-${n}`)).toHaveLength(2);
    expect(pdf.texte).toContain('TOTAL (59)');
    await page.close();
  });

  it('impression dans un navigateur : cadre caché avec la page imprimable, retiré ensuite', async () => {
    const page = await ouvrir(suite.navigateur, suite.serveur, false);
    const r = await page.evaluate(async () => {
      const a = await window.importer('/ui/apercu/actionsDocuments.tsx');
      const d = window.essai.demande(1, 'fiche', 'portrait') as { fiches: Record<string, unknown>[] };
      d.fiches[0].nom_client = '<b>Client & fils</b>';
      return a.actionsDocuments.imprimer(d);
    });
    expect(r.message).toBe("Aperçu d'impression A4 envoyé vers l'imprimante. (Portrait (A4 vertical))");
    const cadre = page.locator('iframe');
    expect(await cadre.getAttribute('style')).toBe('position:fixed;right:0;bottom:0;width:0;height:0;border:0;visibility:hidden');
    const contenu = page.frameLocator('iframe');
    expect(await contenu.locator('h1').textContent()).toBe('VENTE / ORDONNANCE');
    expect(await contenu.locator('td', { hasText: 'Client & fils' }).textContent()).toBe('<b>Client & fils</b>');
    await cadre.waitFor({ state: 'detached', ...TRAVAIL });
    await page.close();
  });
});
