/**
 * Collaborator client against the host's real server on the loopback, with
 * 10 000 and 50 000 published sales: time from the first snapshot read to
 * the tables the list shows, bytes of one idle refresh, a save on one device
 * until a second device shows it (the second refreshing on its own 4-second
 * tick, as the shell does; and, for the cost of one read, refreshing right
 * after the save), and flushing 100 queued changes; then the real page in
 * Chromium as a phone on a non-secure origin: from opening the address with
 * a session to the first row of the sales list, with its phases; and the phone's
 * sign-in from the join screen (identifier and PIN typed → working space).
 * TALMEO_BENCH_CPU=4 slows the phone page's CPU four times (as a low-end phone).
 *
 * Every save carries a change identity of its own (never one used by an
 * earlier run on the same server: the server would answer "already applied"
 * without saving anything) and is based on the version the saving device shows.
 * TALMEO_BENCH=1 xvfb-run -a npx vitest run --config vitest.fenetre.config.ts bench/collaborateur.bench.fenetre.ts
 */
import { afterAll, beforeAll, describe, it } from 'vitest';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { pbkdf2Sync } from 'node:crypto';
import { ClientCollaborateur, ecrireFileAttente, type ChangementWifi } from '../web/collaboration';
import { connecterCollaborateur } from '../web/collaboration/requetesCollaborateur';
import { StockageMemoire } from '../web/collaboration/serveurDeTest';
import { PiloteWebKit, portLibre, type SessionFenetre } from '../e2e/fenetre/webdriver';
import { lancerChromium } from '../e2e/support/navigateur';
import { INTERVALLE_COLLABORATEUR_MS } from '../web/ui/shell/collaborateurShell';

type Profil = { nodes: { id: number; callFrame: { functionName: string; url: string; lineNumber: number } }[]; samples: number[]; timeDeltas: number[] };

/** Self time per function of a CPU profile, the 30 largest. */
function resumerProfil(profile: Profil): string {
  const parNoeud = new Map<number, number>();
  profile.samples.forEach((id, i) => parNoeud.set(id, (parNoeud.get(id) ?? 0) + (profile.timeDeltas[i] ?? 0)));
  const parFonction = new Map<string, number>();
  for (const n of profile.nodes) {
    const cle = `${n.callFrame.functionName || '(anon)'} ${n.callFrame.url.split('/').slice(-1)[0]}:${n.callFrame.lineNumber}`;
    parFonction.set(cle, (parFonction.get(cle) ?? 0) + (parNoeud.get(n.id) ?? 0));
  }
  return [...parFonction].sort((a, b) => b[1] - a[1]).slice(0, 30).map(([k, v]) => `${Math.round(v / 1000)} ms  ${k}`).join('\n');
}

/** Slowdown of the phone page's CPU (Emulation.setCPUThrottlingRate), 1 by default. */
const CPU = Number(process.env.TALMEO_BENCH_CPU ?? '1') || 1;

const centile = (valeurs: number[], p: number) => [...valeurs].sort((x, y) => x - y)[Math.min(valeurs.length - 1, Math.ceil((p / 100) * valeurs.length) - 1)];

const APPEL = `
  const [commande, args, fini] = arguments;
  window.__TALMEO__.core.invoke(commande, args).then((v) => fini({ ok: true, v }), (e) => fini({ ok: false, e: String(e) }));`;

const vente = (i: number) => ({
  id: `v-${i}`, numero_vente: `VTE-${i}`, date_vente: '28/11/2026', code_produit: 'P-001', type_delivrance: 'Vente libre',
  nom_client: `Client ${i}`, prescripteur: 'Dr Mabiala', quantite: 2, prix_unitaire: 1500, montant_verse: 3000,
  version_enregistrement: 1, op_uuid: `o-${i}`, cree_le: '2026-11-28T08:00:00.000Z', modifie_le: '2026-11-28T08:00:00.000Z',
});

describe('collaborateur : banc sur le serveur réel', () => {
  const dossier = mkdtempSync(join(tmpdir(), 'talmeo-banc-collab-'));
  let pilote: PiloteWebKit;
  let session: SessionFenetre;
  const commande = async (nom: string, args: Record<string, unknown> = {}) => {
    const r = await session.executerAsync<{ ok: boolean; v?: unknown; e?: string }>(APPEL, nom, args);
    if (!r.ok) throw new Error(r.e);
    return (typeof r.v === 'string' && r.v ? JSON.parse(r.v) : r.v) as Record<string, unknown>;
  };

  beforeAll(async () => {
    pilote = await PiloteWebKit.demarrer({ ...process.env, HOME: join(dossier, 'maison'), XDG_DATA_HOME: join(dossier, 'donnees') });
    session = await pilote.ouvrirSession();
  });
  afterAll(async () => {
    await commande('arreter_serveur_wifi').catch(() => undefined);
    await session?.fermer();
    await pilote?.arreter();
    rmSync(dossier, { recursive: true, force: true });
  });

  // TALMEO_BENCH_TAILLES=50000 runs one size; TALMEO_PROFIL=telephone adds the phone page's script time per function.
  const tailles = (process.env.TALMEO_BENCH_TAILLES ?? '10000,50000').split(',').map(Number);
  for (const nombre of tailles) {
    it(`${nombre} ventes`, async () => {
      // Real digests (PIN 123456, no password), so that the phone page can sign in as a person does.
      const sel = '00'.repeat(16);
      const pin = pbkdf2Sync('123456', Buffer.from(sel, 'hex'), 600_000, 32, 'sha256').toString('hex');
      const compte = { id: 'c1', identifiant: 'caisse2', nom_complet: 'Awa', role: 'gestionnaire', sel_hex: sel, pin_hash_hex: pin, actif: true };
      const snapshot = { comptes: [compte], tables: { ventes_comptoir: Array.from({ length: nombre }, (_, i) => vente(i)) } };
      await commande('arreter_serveur_wifi').catch(() => undefined);
      const etat = await commande('demarrer_serveur_wifi', { port: await portLibre(), snapshotJson: JSON.stringify(snapshot) });
      const base = `http://127.0.0.1:${etat.port}`;
      const connexion = async () =>
        connecterCollaborateur(
          { identifiant: 'caisse2', sel, pin: '123456', libelleAppareil: 'banc' },
          { base, stockage: null, stockageAppareil: null, hacher: async () => pin },
        );
      const nouveauClient = () => new ClientCollaborateur({ base, stockageSession: new StockageMemoire(), stockageLocal: new StockageMemoire() });

      const a = nouveauClient();
      const t0 = performance.now();
      await a.ouvrirSession(await connexion());
      const ouverture = performance.now() - t0;

      let octets = 0;
      const mesure: typeof fetch = async (e, i) => {
        const r = await fetch(e, i);
        const corps = await r.arrayBuffer();
        octets += corps.byteLength;
        return new Response(r.status === 304 ? null : corps, { status: r.status, headers: r.headers });
      };
      const jeton = a.etat.jeton;
      const b = new ClientCollaborateur({ base, fetch: mesure, stockageSession: new StockageMemoire(), stockageLocal: new StockageMemoire() });
      await b.ouvrirSession(await connexion());
      octets = 0;
      await b.rafraichirSnapshot();
      const repos = octets;

      // A save on device a, then device b reading the copy at once: the server's and b's cost of one read.
      const modifier = (i: number, etape: string) => {
        const montree = a.etat.tables.ventes_comptoir.find((f) => f.id === `v-${i}`);
        const quantite = Number(montree?.quantite ?? 0) + 1;
        const record = { ...montree, quantite, op_uuid: `${etape}-${nombre}-${i}` };
        return { quantite, envoi: a.envoyerChangement({ type: 'upsert', table: 'ventes_comptoir', record, base_version: Number(montree?.version_enregistrement ?? 1) }) };
      };
      const quantiteVue = (c: ClientCollaborateur, i: number) => c.etat.tables.ventes_comptoir?.find((f) => f.id === `v-${i}`)?.quantite;
      const relectures: number[] = [];
      for (let i = 0; i < 20; i++) {
        const d = performance.now();
        const { quantite, envoi } = modifier(i, 'relu');
        if (!(await envoi).ok) throw new Error('enregistrement refusé');
        await b.rafraichirSnapshot();
        if (quantiteVue(b, i) !== quantite) throw new Error('non visible');
        relectures.push(performance.now() - d);
      }

      // The same with b left to its own 4-second tick: from the save to b showing it.
      // Saves are spread over the tick (a pause of 0 to 4 s after each) as users' are.
      const tic = setInterval(() => void b.tic(), INTERVALLE_COLLABORATEUR_MS);
      const delais: number[] = [];
      try {
        for (let i = 0; i < 12; i++) {
          await new Promise((ok) => setTimeout(ok, Math.random() * INTERVALLE_COLLABORATEUR_MS));
          const d = performance.now();
          const { quantite, envoi } = modifier(20 + i, 'tic');
          const vue = new Promise<void>((ok) => {
            const fin = b.abonner(() => {
              if (quantiteVue(b, 20 + i) === quantite) {
                fin();
                ok();
              }
            });
          });
          if (!(await envoi).ok) throw new Error('enregistrement refusé');
          await Promise.race([vue, new Promise((_, ko) => setTimeout(() => ko(new Error('non visible après 3 tics')), 3 * INTERVALLE_COLLABORATEUR_MS))]);
          delais.push(performance.now() - d);
        }
      } finally {
        clearInterval(tic);
      }

      const file: ChangementWifi[] = Array.from({ length: 100 }, (_, i) => ({
        op_uuid: `f-${nombre}-${i}`, type: 'upsert', table: 'ventes_comptoir', record: { ...vente(nombre + i) }, cree_le: '2026-11-28T09:00:00.000Z',
      }));
      const local = new StockageMemoire();
      ecrireFileAttente(file, local);
      const c = new ClientCollaborateur({ base, stockageSession: new StockageMemoire(), stockageLocal: local });
      await c.ouvrirSession(await connexion());
      const f0 = performance.now();
      await c.viderFileAttente();
      const vidage = performance.now() - f0;

      // The phone: the page served by the main device, a session already open (token in the tab).
      const telephone = await lancerChromium({ args: ['--host-resolver-rules=MAP talmeo.lan 127.0.0.1'], viewport: { width: 360, height: 740 } });
      const ralentir = async (p: import('playwright-core').Page) => {
        if (CPU > 1) await (await p.context().newCDPSession(p)).send('Emulation.setCPUThrottlingRate', { rate: CPU });
      };
      let signin = 0;
      let liste = 0;
      let phases = '';
      let profil = '';
      try {
        // The phone signs in from the join screen: identifier and PIN typed, to the working space.
        const entree = await telephone.contexte.newPage();
        await ralentir(entree);
        await entree.goto(`http://talmeo.lan:${etat.port}/rejoindre-equipe`);
        await entree.getByRole('tab', { name: 'Connexion directe' }).click({ timeout: 60_000 });
        await entree.getByLabel('Identifiant collaborateur *').fill('caisse2');
        await entree.getByLabel('Code PIN personnel à 6 chiffres *').fill('123456');
        const s0 = performance.now();
        await entree.getByRole('button', { name: "Se connecter à l'équipe" }).click();
        await entree.locator('.talmeo-tuile-module', { hasText: 'Ventes' }).waitFor({ timeout: 120_000 });
        signin = performance.now() - s0;
        await entree.close();

        const jetonPage = String((await connexion()).token);
        await telephone.contexte.addInitScript((t) => sessionStorage.setItem('talmeo-wifi-secondary-token', t), jetonPage);
        const page = await telephone.contexte.newPage();
        await ralentir(page);
        const cdp = process.env.TALMEO_PROFIL === 'telephone' ? await page.context().newCDPSession(page) : null;
        if (cdp) {
          await cdp.send('Profiler.enable');
          await cdp.send('Profiler.setSamplingInterval', { interval: 500 });
          await cdp.send('Profiler.start');
        }
        const p0 = performance.now();
        await page.goto(`http://talmeo.lan:${etat.port}/`);
        const tuile = page.locator('.talmeo-tuile-module', { hasText: 'Ventes' });
        await tuile.waitFor({ timeout: 60_000 });
        const accueil = await page.evaluate(() => performance.now());
        await tuile.click({ timeout: 60_000 });
        await page.locator('tbody tr:not(.talmeo-espaceur)').first().waitFor({ timeout: 60_000 });
        liste = performance.now() - p0;
        if (cdp) profil = resumerProfil(((await cdp.send('Profiler.stop')) as { profile: Profil }).profile);
        // Phases in the page's own clock (from the start of navigation).
        phases = await page.evaluate((accueilMs) => {
          const nav = performance.getEntriesByType('navigation')[0] as PerformanceNavigationTiming;
          const ressource = (motif: string) => performance.getEntriesByType('resource').find((r) => r.name.includes(motif)) as PerformanceResourceTiming | undefined;
          const script = performance.getEntriesByType('resource').find((r) => /\/assets\/index-.*\.js$/.test(r.name)) as PerformanceResourceTiming | undefined;
          const info = ressource('/api/wifi/info');
          // The copy travels through the sealed channel: its first request is the copy's read.
          const copie = ressource('/api/wifi/canal');
          const r = (n: number | undefined) => Math.round(n ?? -1);
          return (
            `page ${r(nav.responseEnd)} · script reçu ${r(script?.responseEnd)} · DOM prêt ${r(nav.domContentLoadedEventEnd)} · ` +
            `info ${r(info?.startTime)}→${r(info?.responseEnd)} · copie ${r(copie?.startTime)}→${r(copie?.responseStart)}→${r(copie?.responseEnd)} (${Math.round((copie?.encodedBodySize ?? 0) / 1024)} Kio sur le fil) · ` +
            `accueil affiché ${r(accueilMs)} · première ligne ${r(performance.now())}`
          );
        }, accueil);
      } finally {
        await telephone.fermer();
      }

      console.log(
        `[collaborateur ${nombre}] processeur du téléphone ralenti ${CPU}× · connexion du téléphone (PIN saisi → espace de travail) ${signin.toFixed(0)} ms · ` +
          `page du téléphone (adresse ouverte → liste des ventes affichée) ${liste.toFixed(0)} ms · ouverture (connexion faite → tables prêtes) ${ouverture.toFixed(0)} ms · ` +
          `rafraîchissement au repos ${repos} octets · enregistrement → visible sur un 2e appareil (son tic de 4 s) p95 ${centile(delais, 95).toFixed(0)} ms (médiane ${centile(delais, 50).toFixed(0)} ms) · ` +
          `enregistrement → relu aussitôt sur un 2e appareil p95 ${centile(relectures, 95).toFixed(0)} ms (médiane ${centile(relectures, 50).toFixed(0)} ms) · ` +
          `vidage de 100 changements en file ${vidage.toFixed(0)} ms (jeton ${jeton.length} car.)\n` +
          `[collaborateur ${nombre}] phases du téléphone (ms depuis la navigation) : ${phases}`,
      );
      if (profil) console.log(`[collaborateur ${nombre}] temps de script du téléphone par fonction :\n${profil}`);
    });
  }
});
