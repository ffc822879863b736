import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { PNG } from 'pngjs';
import { CAPTURES_DEMANDEES, dossierCaptures } from '../support/captures';
import { RACINE_PROJET } from '../support/serveurs';
import { PiloteWebKit, type SessionFenetre } from './webdriver';

// Invokes a host command from the page and reports {ok, valeur|erreur}.
const APPEL_COMMANDE = `
  const [commande, args, fini] = arguments;
  window.__TALMEO__.core.invoke(commande, args)
    .then((valeur) => fini({ ok: true, valeur }), (erreur) => fini({ ok: false, erreur: String(erreur) }));`;

describe('fenêtre de bureau réelle', () => {
  const dossier = mkdtempSync(join(tmpdir(), 'talmeo-fenetre-'));
  const env = {
    ...process.env,
    USERPROFILE: join(dossier, 'profil'),
    XDG_DATA_HOME: join(dossier, 'donnees'),
    HOME: join(dossier, 'maison'),
  };
  let pilote: PiloteWebKit;
  let session: SessionFenetre;

  beforeAll(async () => {
    pilote = await PiloteWebKit.demarrer(env);
    session = await pilote.ouvrirSession();
  });
  afterAll(async () => {
    await session?.fermer();
    await pilote?.arreter();
    rmSync(dossier, { recursive: true, force: true });
  });

  it('affiche la page embarquée sur le schéma privé, en contexte sécurisé', async () => {
    expect(await session.titre()).toBe('TALMEO Verolan — Application hors ligne TALMEO');
    expect(await session.url()).toBe('talmeo://app/index.html');
    const etat = await session.executer<{ securise: boolean; subtle: boolean; idb: boolean; pont: boolean }>(
      `return { securise: window.isSecureContext, subtle: !!(crypto && crypto.subtle),
                idb: typeof indexedDB !== 'undefined', pont: typeof window.__TALMEO__?.core?.invoke === 'function'
                  && typeof window.__TALMEO_INTERNALS__?.invoke === 'function' };`,
    );
    expect(etat).toEqual({ securise: true, subtle: true, idb: true, pont: true });
  });

  it('écrit un fichier dans le dossier Documents et refuse les liens non WhatsApp', async () => {
    const r = await session.executerAsync<{ ok: boolean; valeur?: string; erreur?: string }>(APPEL_COMMANDE,
      'enregistrer_fichier_local',
      { dossierApp: 'TALMEO Verolan', nomFichier: 'essai.csv', contenuBase64: 'VEFMTUVP', ouvrirApres: false });
    const attendu = join(dossier, 'profil', 'Documents', 'TALMEO Verolan', 'essai.csv');
    expect(r).toEqual({ ok: true, valeur: attendu });
    expect(readFileSync(attendu, 'utf8')).toBe('TALMEO');
    // Only the kinds of files the application makes.
    const texte = await session.executerAsync<{ ok: boolean; erreur?: string }>(APPEL_COMMANDE,
      'enregistrer_fichier_local',
      { dossierApp: 'TALMEO Verolan', nomFichier: 'essai.txt', contenuBase64: 'VEFMTUVP', ouvrirApres: false });
    expect(texte).toEqual({ ok: false, erreur: 'Type de fichier refusé : seuls les fichiers .pdf, .csv, .json, .png et .jpg sont enregistrés.' });

    const lien = await session.executerAsync<{ ok: boolean; erreur?: string }>(APPEL_COMMANDE,
      'ouvrir_url_externe', { url: 'https://example.com/' });
    expect(lien).toEqual({ ok: false, erreur: "Ouverture refusée : seule l'ouverture volontaire de WhatsApp est autorisée." });

    const incomplet = await session.executerAsync<{ ok: boolean; erreur?: string }>(APPEL_COMMANDE,
      'enregistrer_fichier_local', { nomFichier: 'x.txt', contenuBase64: '', ouvrirApres: false });
    expect(incomplet.ok).toBe(false);
  });

  it('refuse un message imbriqué sur cent mille niveaux et répond encore ensuite', async () => {
    // Sent straight to the channel, as a hostile script in the page could: 200 KB of nested arrays.
    const reponse = await session.executerAsync<{ ok: boolean; erreur?: string }>(`
      const fini = arguments[0];
      const profond = '['.repeat(100000) + ']'.repeat(100000);
      window.webkit.messageHandlers.talmeo
        .postMessage('{"commande":"etat_serveur_wifi","args":' + profond + '}')
        .then((texte) => fini(JSON.parse(texte)), (e) => fini({ ok: false, erreur: 'rejet : ' + String(e) }));`);
    expect(reponse).toEqual({ ok: false, erreur: 'Message invalide' });
    const etat = await session.executerAsync<{ ok: boolean; valeur?: string }>(APPEL_COMMANDE, 'etat_serveur_wifi', {});
    expect(etat.ok).toBe(true);
    expect(JSON.parse(etat.valeur ?? '{}').actif).toBe(false);
  });

  it('répond à chaque publication volumineuse, même répétée à l’identique, et refuse la même mal formée', async () => {
    // Several megabytes, as the copy of a big pharmacy: the same message sent again must still
    // run the command (the revision rises each time), a different one too.
    const revisions = await session.executerAsync<unknown[]>(`
      const fini = arguments[0];
      const lignes = Array.from({ length: 30000 }, (_, i) => ({ id: 'v' + i, produit: 'Paracétamol ' + i }));
      const message = (n) => JSON.stringify({ commande: 'maj_snapshot_wifi',
        args: { snapshotJson: JSON.stringify({ app_nom: 'N' + n, tables: { ventes_comptoir: lignes } }) } });
      const a = message(1), b = message(2);
      const envoyer = (texte) => window.webkit.messageHandlers.talmeo.postMessage(texte).then((t) => JSON.parse(t));
      (async () => {
        const r = [];
        for (const texte of [a, a, b, a, a.slice(0, -1), a]) {
          const reponse = await envoyer(texte);
          r.push(reponse.ok ? JSON.parse(reponse.valeur).revision : reponse.erreur);
        }
        fini(r);
      })().catch((e) => fini(['rejet : ' + String(e)]));`);
    expect(revisions).toHaveLength(6);
    const premiere = revisions[0] as number;
    expect(revisions).toEqual([premiere, premiere + 1, premiere + 2, premiere + 3, 'Message invalide', premiere + 4]);
  });

  it('n’exécute ni script en ligne ni eval dans la page', async () => {
    const essai = await session.executer<{ evalBloque: boolean; enLigneBloque: boolean }>(`
      let evalBloque = false;
      try { (0, eval)('1'); } catch { evalBloque = true; }
      window.__enLigne = false;
      const s = document.createElement('script');
      s.textContent = 'window.__enLigne = true;';
      document.head.appendChild(s);
      return { evalBloque, enLigneBloque: window.__enLigne === false };`);
    expect(essai).toEqual({ evalBloque: true, enLigneBloque: true });
  });

  it('rend un PDF dans le travailleur d’arrière-plan sous la politique de la fenêtre', async () => {
    // The page falls back to rendering on its own thread when the worker fails: talk to the
    // built worker directly so that a policy that stopped it could not go unnoticed.
    const fichier = readdirSync(join(RACINE_PROJET, 'dist', 'assets')).find((f) => /^rendu\.worker-.*\.js$/.test(f));
    expect(fichier).toBeTruthy();
    const r = await session.executerAsync<{ ok: boolean; debut?: string; erreur?: string }>(`
      const [chemin, fini] = arguments;
      const w = new Worker(chemin, { type: 'module' });
      w.onerror = (e) => fini({ ok: false, erreur: 'erreur du travailleur : ' + (e.message || 'inconnue') });
      w.onmessage = (e) => fini({ ok: e.data.ok, debut: e.data.base64 ? atob(e.data.base64.slice(0, 12)) : undefined,
                                  erreur: e.data.erreur });
      w.postMessage({ id: 1, description: { titre: 'Essai', dateDocument: '01/01/2026',
        structure: { nomOrganisme: 'Pharmacie du Parc' }, entetes: ['a', 'b'], lignes: [['1', '2']], signable: false } });`,
      `./assets/${fichier}`);
    expect(r.erreur ?? null).toBeNull();
    expect(r.ok).toBe(true);
    expect(r.debut?.startsWith('%PDF-')).toBe(true);
  }, 60_000);

  it('montre une fenêtre qui n’est pas vide', async () => {
    // Wait for the front end to render, its fonts to load and two frames to be painted.
    await session.executerAsync(`
      const fini = arguments[0];
      const peint = () => requestAnimationFrame(() => requestAnimationFrame(() => fini(true)));
      const attendre = () => document.querySelector('#root')?.childElementCount
        ? document.fonts.ready.then(peint)
        : setTimeout(attendre, 50);
      attendre();`);
    const image = await session.capture();
    if (CAPTURES_DEMANDEES) writeFileSync(join(dossierCaptures('fenetre'), 'fenetre.png'), image);
    const png = PNG.sync.read(image);
    expect(png.width).toBeGreaterThan(300);
    const couleurs = new Set<number>();
    for (let i = 0; i < png.data.length; i += 4) {
      couleurs.add((png.data[i] << 16) | (png.data[i + 1] << 8) | png.data[i + 2]);
    }
    expect(couleurs.size).toBeGreaterThan(2);
  });

  it('garde les données IndexedDB d’un lancement au suivant', async () => {
    await session.executerAsync(`
      const fini = arguments[0];
      const req = indexedDB.open('essai-persistance', 1);
      req.onupgradeneeded = () => req.result.createObjectStore('t');
      req.onsuccess = () => {
        const tx = req.result.transaction('t', 'readwrite');
        tx.objectStore('t').put('gardé', 'cle');
        tx.oncomplete = () => { req.result.close(); fini(true); };
      };`);
    // closing waits for the program and WebKit's processes to end: the database is on disk
    await session.fermer();
    session = await pilote.ouvrirSession();
    const valeur = await session.executerAsync<string | null>(`
      const fini = arguments[0];
      const req = indexedDB.open('essai-persistance', 1);
      req.onupgradeneeded = () => req.result.createObjectStore('t');
      req.onsuccess = () => {
        const g = req.result.transaction('t').objectStore('t').get('cle');
        g.onsuccess = () => fini(g.result ?? null);
      };`);
    expect(valeur).toBe('gardé');
  });
});
