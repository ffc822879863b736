// PDF export of long landscape sales lists in real Chromium: time from the
// workspace's request to the saved file, and the longest stretch during which
// the page could not paint (measured with animation frames).
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { lancerChromium, type Navigateur } from '../e2e/support/navigateur';
import type { Serveur } from '../e2e/support/serveurs';
import { demarrerServeurDocuments, relirePdf } from '../e2e/documentsOutils';

const PAGE = '<!doctype html><html lang="fr"><head><meta charset="utf-8"></head><body></body></html>';

describe('export PDF de listes de ventes (paysage)', () => {
  let serveur: Serveur;
  let navigateur: Navigateur;
  beforeAll(async () => {
    serveur = await demarrerServeurDocuments();
    navigateur = await lancerChromium();
  });
  afterAll(async () => {
    await navigateur?.fermer();
    await serveur?.fermer();
  });

  it('1 000 et 5 000 lignes', async () => {
    const page = await navigateur.contexte.newPage();
    const adresse = `${serveur.url}bench-documents`;
    await page.route(adresse, (r) => r.fulfill({ contentType: 'text/html; charset=utf-8', body: PAGE }));
    await page.goto(adresse);
    await page.evaluate('window.importer = (chemin) => import(chemin)');
    const chargement = await page.evaluate(async () => {
      const w = window as unknown as { importer(c: string): Promise<Record<string, any>> };
      const gen = await w.importer('/documents/generateurPdf.ts');
      const debut = performance.now();
      await gen.chargerGenerateurPdf();
      return Math.round(performance.now() - debut);
    });
    console.log(`chargement du générateur et des polices (premier usage) : ${chargement} ms`);
    const resultats: Record<string, unknown>[] = [];
    for (const [n, essais] of [[1000, 3], [5000, 1]] as const) {
      for (let essai = 0; essai < essais; essai++) {
        const r = await page.evaluate(async (nombre) => {
          const w = window as unknown as { importer(c: string): Promise<Record<string, any>>; __TALMEO__?: unknown };
          const moteur = await w.importer('/engine/index.ts');
          const actions = await w.importer('/ui/apercu/actionsDocuments.tsx');
          let contenu = '';
          w.__TALMEO__ = { core: { invoke: async (_c: string, a: { contenuBase64: string; nomFichier: string }) => { contenu = a.contenuBase64; return `/tmp/${a.nomFichier}`; } } };
          const fiches = Array.from({ length: nombre }, (_, i) => ({
            id: `id-${i}`, op_uuid: '', version_enregistrement: 1, cree_le: '', modifie_le: '', est_exemple: false, est_formation: false,
            numero_vente: `VTE-${i}`, date_vente: '12/12/2026', code_produit: 'PARA500', type_delivrance: 'Ordonnance médicale', nom_client: `Client numéro ${i}`,
            prescripteur: 'Dr Okemba', quantite: 2, prix_unitaire: 750, montant_total: 1500, montant_verse: 1000, reste_a_payer: 500, statut: 'Encaissé',
          }));
          let maxEcart = 0;
          let precedent = performance.now();
          const minuterie = setInterval(() => {
            const t = performance.now();
            maxEcart = Math.max(maxEcart, t - precedent);
            precedent = t;
          }, 10);
          const debut = performance.now();
          const res = await actions.actionsDocuments.exporterPdf({ module: moteur.moduleVentes, fiches, titre: 'État — Ventes', type: 'liste', orientation: 'landscape', devise: 'FCFA', structure: {} });
          const duree = performance.now() - debut;
          clearInterval(minuterie);
          maxEcart = Math.max(maxEcart, performance.now() - precedent);
          return { ok: res.ok, duree: Math.round(duree), gelMax: Math.round(maxEcart), contenu };
        }, n);
        const pdf = relirePdf(Buffer.from(r.contenu, 'base64'), `bench-${n}`);
        expect(r.ok).toBe(true);
        expect(pdf.texte).toContain(`TOTAL (${n})`);
        resultats.push({ lignes: n, essai: essai + 1, 'durée (ms)': r.duree, 'plus long gel (ms)': r.gelMax, pages: pdf.nombrePages, 'Mo': (r.contenu.length * 0.75 / 1e6).toFixed(2) });
      }
    }
    console.table(resultats);
    await page.close();
  });
});
