// PDF export of long landscape sales lists in real Chromium, from a production
// build of the documents code: time from the workspace's request to the saved
// file (first export includes starting the rendering worker; six runs of 1 000 rows, so that the
// steady figure shows once the script engine has warmed up), and the longest
// stretch during which the page's script thread was blocked.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { mkdtempSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { lancerChromium, type Navigateur } from '../e2e/support/navigateur';
import { RACINE_PROJET, servirDist, type Serveur } from '../e2e/support/serveurs';
import { relirePdf } from '../e2e/documentsOutils';

async function construire(): Promise<string> {
  const dossier = mkdtempSync(join(tmpdir(), 'talmeo-bench-documents-'));
  const entree = join(dossier, 'entree.ts');
  writeFileSync(
    entree,
    `import { actionsDocuments, decrireDemande } from '${join(RACINE_PROJET, 'web/ui/apercu/actionsDocuments')}';
import { composerPdf } from '${join(RACINE_PROJET, 'web/documents/composerPdf')}';
import { moduleVentes } from '${join(RACINE_PROJET, 'web/engine')}';
Object.assign(globalThis, { actionsDocuments, decrireDemande, composerPdf, moduleVentes });
`,
  );
  writeFileSync(join(dossier, 'index.html'), '<!doctype html><html lang="fr"><head><meta charset="utf-8"><script type="module" src="./assets/entree.js"></script></head><body></body></html>');
  const { build } = await import('vite');
  await build({
    configFile: join(RACINE_PROJET, 'vite.config.ts'),
    logLevel: 'warn',
    build: { outDir: join(dossier, 'dist'), emptyOutDir: true, rollupOptions: { input: entree, output: { entryFileNames: 'assets/entree.js' } } },
  });
  writeFileSync(join(dossier, 'dist', 'index.html'), '<!doctype html><html lang="fr"><head><meta charset="utf-8"><script type="module" src="./assets/entree.js"></script></head><body></body></html>');
  return join(dossier, 'dist');
}

describe('export PDF de listes de ventes (paysage), build de production', () => {
  let serveur: Serveur;
  let navigateur: Navigateur;
  beforeAll(async () => {
    serveur = await servirDist(await construire());
    navigateur = await lancerChromium();
  });
  afterAll(async () => {
    await navigateur?.fermer();
    await serveur?.fermer();
  });

  it('1 000 et 5 000 lignes', async () => {
    const page = await navigateur.contexte.newPage();
    await page.goto(serveur.url);
    await page.waitForFunction(() => 'actionsDocuments' in globalThis);
    const resultats: Record<string, unknown>[] = [];
    for (const [n, essais] of [[1000, 6], [5000, 2]] as const) {
      for (let essai = 0; essai < essais; essai++) {
        const r = await page.evaluate(async (nombre) => {
          const w = globalThis as unknown as { actionsDocuments: any; moduleVentes: unknown; __TALMEO__?: unknown };
          let contenu = '';
          w.__TALMEO__ = { core: { invoke: async (_c: string, a: { contenuBase64: string; nomFichier: string }) => { contenu = a.contenuBase64; return `/tmp/${a.nomFichier}`; } } };
          const fiches = Array.from({ length: nombre }, (_, i) => ({
            id: `id-${i}`, op_uuid: '', version_enregistrement: 1, cree_le: '', modifie_le: '', est_exemple: false, est_formation: false,
            numero_vente: `VTE-${i}`, date_vente: '12/12/2026', code_produit: 'PARA500', type_delivrance: 'Ordonnance médicale', nom_client: `Client numéro ${i}`,
            prescripteur: 'Dr Okemba', quantite: 2, prix_unitaire: 750, montant_total: 1500, montant_verse: 1000, reste_a_payer: 500, statut: 'Encaissé',
          }));
          let gel = 0;
          let precedent = performance.now();
          const minuterie = setInterval(() => {
            const t = performance.now();
            gel = Math.max(gel, t - precedent);
            precedent = t;
          }, 10);
          const demande = { module: w.moduleVentes, fiches, titre: 'État — Ventes', type: 'liste', orientation: 'landscape', devise: 'FCFA', structure: {} };
          const debut = performance.now();
          const res = await w.actionsDocuments.exporterPdf(demande);
          const duree = performance.now() - debut;
          clearInterval(minuterie);
          gel = Math.max(gel, performance.now() - precedent);
          // Our share of it, measured apart on the page: the description, then the generator's definition.
          const t0 = performance.now();
          const description = (w as any).decrireDemande(demande);
          const t1 = performance.now();
          (w as any).composerPdf(description);
          const t2 = performance.now();
          return { ok: res.ok, duree: Math.round(duree), gel: Math.round(gel), contenu, description: Math.round(t1 - t0), definition: Math.round(t2 - t1) };
        }, n);
        const pdf = relirePdf(Buffer.from(r.contenu, 'base64'), `bench-${n}`);
        expect(r.ok).toBe(true);
        expect(pdf.texte).toContain(`TOTAL (${n})`);
        resultats.push({
          lignes: n, essai: essai + 1, 'durée (ms)': r.duree, 'plus long blocage (ms)': r.gel, 'description (ms)': r.description, 'définition (ms)': r.definition,
          pages: pdf.nombrePages, Mo: ((r.contenu.length * 0.75) / 1e6).toFixed(2),
        });
      }
    }
    console.table(resultats);
    await page.close();
  });
});
