// Benchmark of the module workspace with 50 000 sales in Chromium's real
// IndexedDB: first opening of the list, coming back to it, and a search
// keystroke, a sort and a status filter. Prints the figures; not a gate.
// Run: TALMEO_BENCH=1 npx vitest run --config vitest.e2e.config.ts bench/module.bench.e2e.ts

import { mkdtempSync, readdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { lancerChromium, type Navigateur } from '../e2e/support/navigateur';
import { RACINE_PROJET, servirDist, type Serveur } from '../e2e/support/serveurs';

const NOMBRE = 50_000;

describe('module workspace with 50 000 sales', () => {
  let serveur: Serveur;
  let navigateur: Navigateur;
  let dossier: string;
  let feuille: string;
  beforeAll(async () => {
    // Production build of the workspace alone (the development build of React
    // spends most of its time on diagnostics and would say nothing of users).
    dossier = mkdtempSync(join(tmpdir(), 'talmeo-bench-module-'));
    const { build } = await import('vite');
    // The test runner sets NODE_ENV=test, which would select React's development build.
    const nodeEnv = process.env.NODE_ENV;
    process.env.NODE_ENV = 'production';
    await build({
      configFile: join(RACINE_PROJET, 'vite.config.ts'),
      logLevel: 'error',
      mode: 'production',
      build: {
        outDir: dossier,
        emptyOutDir: true,
        minify: !process.env.TALMEO_PROFIL,
        rollupOptions: {
          input: { essai: join(RACINE_PROJET, 'web/ui/module/monterPourEssai.tsx'), moteur: join(RACINE_PROJET, 'web/engine/index.ts') },
          output: { entryFileNames: '[name].js' },
          preserveEntrySignatures: 'exports-only',
        },
      },
    });
    process.env.NODE_ENV = nodeEnv;
    feuille = readdirSync(join(dossier, 'assets')).find((f) => f.endsWith('.css')) ?? '';
    serveur = await servirDist(dossier);
    navigateur = await lancerChromium({ viewport: { width: 1280, height: 800 } });
  }, 300_000);
  afterAll(async () => {
    await navigateur?.fermer();
    await serveur?.fermer();
    if (dossier) rmSync(dossier, { recursive: true, force: true });
  });

  /** Self time per function of a CPU profile taken by `profiler`, the 25 largest. */
  type Profil = { nodes: { id: number; callFrame: { functionName: string; url: string; lineNumber: number } }[]; samples: number[]; timeDeltas: number[] };
  function resumerProfil(profile: Profil): string {
    const parNoeud = new Map<number, number>();
    profile.samples.forEach((id, i) => parNoeud.set(id, (parNoeud.get(id) ?? 0) + (profile.timeDeltas[i] ?? 0)));
    const parFonction = new Map<string, number>();
    for (const n of profile.nodes) {
      const cle = `${n.callFrame.functionName || '(anon)'} ${n.callFrame.url.split('/').slice(-1)[0]}:${n.callFrame.lineNumber}`;
      parFonction.set(cle, (parFonction.get(cle) ?? 0) + (parNoeud.get(n.id) ?? 0));
    }
    return [...parFonction].sort((a, b) => b[1] - a[1]).slice(0, 25).map(([k, v]) => `${Math.round(v / 1000)} ms  ${k}`).join('\n');
  }

  it('opens, comes back, searches, sorts and filters', async () => {
    const page = await navigateur.contexte.newPage();
    const erreurs: string[] = [];
    page.on('pageerror', (e) => erreurs.push(e.message));
    const html = `<!doctype html><html lang="fr"><head><meta charset="utf-8"><link rel="stylesheet" href="/assets/${feuille}"></head><body><div id="racine"></div></body></html>`;
    await page.route('**/essai-module.html', (r) => r.fulfill({ contentType: 'text/html; charset=utf-8', body: html }));
    await page.goto(`${serveur.url}essai-module.html`);
    // Both entries loaded before any timing, as the application's script is at start.
    await page.evaluate(`Promise.all([import('/essai.js'), import('/moteur.js')]).then(([e, m]) => { window.monterEspace = e.monterEspace; })`);
    const semis = Date.now();
    // Written straight into the table in one transaction: seeding is not what is measured.
    await page.evaluate(`(async () => {
      const m = await import('/moteur.js');
      (await m.ouvrirRecordStore()).fermer();
      const db = await new Promise((ok, ko) => { const r = indexedDB.open(m.NOM_BASE); r.onsuccess = () => ok(r.result); r.onerror = () => ko(r.error); });
      const statuts = ['Encaissé', 'Partiel / Mutuelle', 'Crédit autorisé', 'Annulé'];
      const clients = ['Awa Koné', 'Jean Mabiala', 'Grâce Nkounkou', 'Élodie Massamba', 'Patrick Okemba'];
      await new Promise((ok, ko) => {
        const tx = db.transaction('ventes_comptoir', 'readwrite');
        const store = tx.objectStore('ventes_comptoir');
        for (let i = 0; i < ${NOMBRE}; i++) {
          const q = 1 + (i % 7), p = 500 + (i * 37) % 9000, v = (i % 3) * 1000;
          const jour = String(1 + (i % 28)).padStart(2, '0'), mois = String(1 + (i % 12)).padStart(2, '0');
          const t = new Date(Date.UTC(2024, 0, 1) + i * 60000).toISOString();
          store.put({ id: 'v' + i, op_uuid: 'op' + i, version_enregistrement: 1, cree_le: t, modifie_le: t, est_exemple: false, est_formation: false,
            numero_vente: 'VTE-2026-' + String(i).padStart(5, '0'), date_vente: jour + '/' + mois + '/' + (2024 + (i % 3)),
            code_produit: 'MED-' + (i % 300), type_delivrance: 'Vente comptoir directe', nom_client: clients[i % 5] + ' ' + i,
            prescripteur: 'Dr. Ngoma', quantite: q, prix_unitaire: p, montant_total: q * p, montant_verse: v,
            reste_a_payer: Math.max(0, q * p - v), statut: statuts[i % 4], observations: 'Conseil posologie n° ' + i });
        }
        tx.oncomplete = () => ok(); tx.onerror = () => ko(tx.error);
      });
      db.close();
    })()`);
    console.log(`Semis de ${NOMBRE} ventes : ${Date.now() - semis} ms`);

    const mesurerAffichage = `new Promise((ok) => {
      const t0 = performance.now();
      const voir = () => document.querySelector('.talmeo-table tbody tr[data-index]') && document.querySelector('.talmeo-compte')?.textContent?.startsWith('${NOMBRE}')
        ? requestAnimationFrame(() => ok(performance.now() - t0)) : requestAnimationFrame(voir);
      voir();
    })`;

    // Where the opening's time goes, read straight from the database (the same reads
    // on every version of the workspace): count, the whole table, its newest-first
    // ordering, and the newest 100 records through the creation-date index.
    const phases = (await page.evaluate(`(async () => {
      const m = await import('/moteur.js');
      const db = await new Promise((ok, ko) => { const r = indexedDB.open(m.NOM_BASE); r.onsuccess = () => ok(r.result); r.onerror = () => ko(r.error); });
      const demande = (r) => new Promise((ok, ko) => { r.onsuccess = () => ok(r.result); r.onerror = () => ko(r.error); });
      const t0 = performance.now();
      await demande(db.transaction('ventes_comptoir').objectStore('ventes_comptoir').count());
      const t1 = performance.now();
      const toutes = await demande(db.transaction('ventes_comptoir').objectStore('ventes_comptoir').getAll());
      const t2 = performance.now();
      toutes.filter((f) => f.est_formation !== true).sort((a, b) => (a.modifie_le < b.modifie_le ? 1 : a.modifie_le > b.modifie_le ? -1 : 0));
      const t3 = performance.now();
      const recentes = await new Promise((ok, ko) => {
        const lues = [];
        const r = db.transaction('ventes_comptoir').objectStore('ventes_comptoir').index('cree_le').openCursor(null, 'prev');
        r.onsuccess = () => { const c = r.result; if (c && lues.length < 100) { lues.push(c.value); c.continue(); } else ok(lues); };
        r.onerror = () => ko(r.error);
      });
      const t4 = performance.now();
      // The whole table in slices of 2500: the keys first, then every range queued at once…
      const tx = db.transaction('ventes_comptoir');
      const cles = await demande(tx.objectStore('ventes_comptoir').getAllKeys());
      const t5 = performance.now();
      const plages = [];
      for (let i = 0; i < cles.length; i += 2500) plages.push(demande(tx.objectStore('ventes_comptoir').getAll(i + 2500 < cles.length ? IDBKeyRange.bound(cles[i], cles[i + 2500], false, true) : IDBKeyRange.lowerBound(cles[i]))));
      let lues = 0;
      for (const p of plages) lues += (await p).length;
      const t6 = performance.now();
      // …or one slice after the other, each starting after the last key read.
      let derniere = null, lues2 = 0;
      for (;;) {
        const tranche = await demande(db.transaction('ventes_comptoir').objectStore('ventes_comptoir').getAll(derniere === null ? null : IDBKeyRange.lowerBound(derniere, true), 2500));
        lues2 += tranche.length;
        if (tranche.length < 2500) break;
        derniere = tranche[tranche.length - 1].id;
      }
      const t7 = performance.now();
      db.close();
      if (lues !== toutes.length || lues2 !== toutes.length) throw new Error('tranches incomplètes');
      return { compte: t1 - t0, getAll: t2 - t1, tri: t3 - t2, curseur100: t4 - t3, cles: t5 - t4, plages: t6 - t5, successives: t7 - t6, n: toutes.length + recentes.length * 0 };
    })()`)) as Record<string, number>;

    // Opening: first rows drawn, then the whole list ready (its count shown), and the
    // longest gap between two frames meanwhile.
    // TALMEO_PROFIL=ouverture: where the opening's script time goes (self time per function).
    const cdpOuverture = process.env.TALMEO_PROFIL === 'ouverture' ? await page.context().newCDPSession(page) : null;
    if (cdpOuverture) {
      await cdpOuverture.send('Profiler.enable');
      await cdpOuverture.send('Profiler.start');
    }
    const ouverture = (await page.evaluate(`(async () => {
      let ecart = 0, precedent = performance.now(), fini = false;
      const image = (t) => { ecart = Math.max(ecart, t - precedent); precedent = t; if (!fini) requestAnimationFrame(image); };
      requestAnimationFrame(image);
      const t0 = performance.now();
      let premieres = 0;
      const guetter = () => {
        if (!premieres && document.querySelector('.talmeo-table tbody tr[data-index]')) premieres = performance.now() - t0;
        if (!premieres) requestAnimationFrame(guetter);
      };
      requestAnimationFrame(guetter);
      window.essai = await window.monterEspace({ moduleId: 'module2' });
      const entiere = await ${mesurerAffichage}.then(() => performance.now() - t0);
      fini = true;
      return { premieres: premieres || entiere, entiere, ecart };
    })()`)) as { premieres: number; entiere: number; ecart: number };
    const premier = ouverture.entiere;
    if (cdpOuverture) console.log(resumerProfil(((await cdpOuverture.send('Profiler.stop')) as { profile: Profil }).profile));
    expect(await page.locator('.talmeo-table tbody tr[data-index]').count()).toBeLessThan(80);

    await page.evaluate('window.essai.changer({ moduleId: "module1" })');
    await page.locator('.talmeo-vide, .talmeo-table').first().waitFor();
    const retourMs = Number(
      await page.evaluate(`(async () => {
        const t0 = performance.now();
        window.essai.changer({ moduleId: 'module2' });
        return ${mesurerAffichage}.then((d) => performance.now() - t0);
      })()`),
    );

    // One input event as a keystroke produces it, timed until the next frame.
    const action = (code: string) =>
      page.evaluate(`(async () => {
        const t0 = performance.now();
        ${code}
        await new Promise((ok) => requestAnimationFrame(() => ok()));
        return performance.now() - t0;
      })()`) as Promise<number>;
    // The list follows a keystroke or a filter in a render of its own (interruptible): how long
    // after the action's first frame the count of listed records reads `attendu`.
    const listeA = (attendu: string) =>
      page.evaluate(
        (texte) =>
          new Promise<number>((ok) => {
            const t0 = performance.now();
            const voir = () => (document.querySelector('.talmeo-compte')?.textContent === texte ? ok(performance.now() - t0) : requestAnimationFrame(voir));
            voir();
          }),
        attendu,
      );
    const saisir = (texte: string) =>
      action(`const champ = document.querySelector('.talmeo-recherche');
        Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(champ, ${JSON.stringify(texte)});
        champ.dispatchEvent(new Event('input', { bubbles: true }));`);

    // A user starts typing a moment after the list appears; the search texts are prepared meanwhile.
    await page.waitForTimeout(1000);
    const frappes: number[] = [];
    let texte = '';
    const cdp = process.env.TALMEO_PROFIL && process.env.TALMEO_PROFIL !== 'ouverture' ? await page.context().newCDPSession(page) : null;
    if (cdp) {
      await cdp.send('Profiler.enable');
      await cdp.send('Profiler.start');
    }
    for (const c of 'kone 12') {
      texte += c;
      frappes.push(await saisir(texte));
    }
    if (cdp) {
      await saisir('');
      await action(`[...document.querySelectorAll('.talmeo-table th')].find((th) => th.textContent.startsWith('Total TTC')).click();`);
      console.log(resumerProfil(((await cdp.send('Profiler.stop')) as { profile: Profil }).profile));
    }
    // The last keystroke's list: the count once it stops changing (read again until stable).
    let compteRecherche = await page.locator('.talmeo-compte').textContent();
    for (let precedent = ''; precedent !== compteRecherche; ) {
      precedent = compteRecherche ?? '';
      await page.waitForTimeout(300);
      compteRecherche = await page.locator('.talmeo-compte').textContent();
    }
    frappes.push(await saisir(''));
    await listeA(`${NOMBRE} éléments`);
    // The whole word at once, timed until the list shows its records.
    const recherche = await saisir(texte);
    const rechercheListe = recherche + (await listeA(compteRecherche ?? ''));
    await saisir('');
    await listeA(`${NOMBRE} éléments`);
    const tri = await action(`[...document.querySelectorAll('.talmeo-table th')].find((th) => th.textContent.startsWith('Total TTC')).click();`);
    const triInverse = await action(`[...document.querySelectorAll('.talmeo-table th')].find((th) => th.textContent.startsWith('Total TTC')).click();`);
    const filtre = await action(`const s = document.querySelector('.talmeo-filtre');
      Object.getOwnPropertyDescriptor(HTMLSelectElement.prototype, 'value').set.call(s, 'Annulé');
      s.dispatchEvent(new Event('change', { bubbles: true }));`);
    const filtreListe = filtre + (await listeA(`${NOMBRE / 4} éléments`));
    const compteFiltre = await page.locator('.talmeo-compte').textContent();

    const arrondi = (n: number) => Math.round(n);
    console.log(
      [
        `Phases (lectures directes) : compte ${arrondi(phases.compte)} ms · getAll ${arrondi(phases.getAll)} ms · filtre + tri par modification ${arrondi(phases.tri)} ms · 100 plus récentes par curseur (index cree_le) ${arrondi(phases.curseur100)} ms · par tranches de 2500 : clés ${arrondi(phases.cles)} ms + plages ${arrondi(phases.plages)} ms, ou successives ${arrondi(phases.successives)} ms`,
        `Première ouverture : premières lignes affichées ${arrondi(ouverture.premieres)} ms · liste entière prête (${NOMBRE} ventes) ${arrondi(premier)} ms · plus long écart entre deux images ${arrondi(ouverture.ecart)} ms`,
        `Retour sur la liste : ${arrondi(retourMs)} ms`,
        `Frappe dans la recherche : ${frappes.map(arrondi).join(', ')} ms (max ${arrondi(Math.max(...frappes))} ms) → ${compteRecherche} ; « ${texte} » d'un coup : liste à jour ${arrondi(rechercheListe)} ms`,
        `Tri Total TTC : ${arrondi(tri)} ms ; inverse : ${arrondi(triInverse)} ms`,
        `Filtre statut « Annulé » : ${arrondi(filtre)} ms, liste à jour ${arrondi(filtreListe)} ms → ${compteFiltre}`,
      ].join('\n'),
    );
    expect(compteFiltre).toBe(`${NOMBRE / 4} éléments`);
    expect(erreurs).toEqual([]);
  });
});
