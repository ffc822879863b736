/**
 * Time from a change accepted by the main device's server to its presence in the main
 * device's database, in the real window (test build): the owner shares from the team
 * screen with N sales stored (TALMEO_BENCH_FICHES, 50 000 by default), this process plays a
 * collaborator's phone on 127.0.0.1 and sends 50 upserts one by one, each at a random moment
 * of the 2-second cycle, and reads the page's database until the record is there.
 * TALMEO_BENCH=1 xvfb-run -a npx vitest run --config vitest.fenetre.config.ts bench/partage_delai.bench.fenetre.ts
 */
import { afterAll, beforeAll, describe, it } from 'vitest';
import { pbkdf2Sync, randomBytes, randomUUID } from 'node:crypto';
import { mkdtempSync, rmSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { PiloteWebKit, type Element, type SessionFenetre } from '../e2e/fenetre/webdriver';

const FICHES = Number(process.env.TALMEO_BENCH_FICHES ?? 50_000);
const CHANGEMENTS = 50;

const TROUVER = `
  const [genre, nom] = arguments;
  const texte = (e) => (e.getAttribute('aria-label') || e.textContent || '').replace(/\\s+/g, ' ').trim();
  const visible = (e) => e.offsetParent !== null || getComputedStyle(e).position === 'fixed';
  if (genre === 'champ') {
    const l = [...document.querySelectorAll('label')].find((l) => texte(l) === nom);
    return (l && (l.control || document.getElementById(l.htmlFor))) || null;
  }
  return [...document.querySelectorAll(genre)].filter(visible).find((e) => texte(e) === nom) || null;`;

const BASE = `const r = indexedDB.open('talmeo_com_talmeo_verolan');`;

// Stores sales [debut, n) directly, in transactions of 5 000 (the page reads them when sharing
// starts). One call stays within the driver's 30 s for a script.
const REMPLIR = `
  const [debut0, n, fini] = arguments;
  ${BASE}
  r.onsuccess = () => {
    const db = r.result;
    const tranche = (debut) => {
      if (debut >= n) { db.close(); fini(true); return; }
      const tx = db.transaction('ventes_comptoir', 'readwrite');
      const s = tx.objectStore('ventes_comptoir');
      for (let i = debut; i < Math.min(n, debut + 5000); i++) {
        s.put({ id: 'v-' + i, numero_vente: 'VTE-' + i, date_vente: '28/11/2026', code_produit: 'P-001', type_delivrance: 'Vente libre',
          nom_client: 'Client ' + i, prescripteur: 'Dr Mabiala', quantite: 2, prix_unitaire: 1500, montant_verse: 3000,
          version_enregistrement: 1, op_uuid: 'o-' + i, cree_le: '2026-11-28T08:00:00.000Z', modifie_le: '2026-11-28T08:00:00.000Z',
          est_exemple: false, est_formation: false });
      }
      tx.oncomplete = () => tranche(debut + 5000);
      tx.onerror = () => { db.close(); fini(false); };
    };
    tranche(debut0);
  };
  r.onerror = () => fini(false);`;

// Waits in the page until the record is stored; answers the page's clock when it is.
const ATTENDRE_FICHE = `
  const [id, fini] = arguments;
  ${BASE}
  r.onsuccess = () => {
    const db = r.result;
    const fin = Date.now() + 25000;
    const voir = () => {
      const q = db.transaction('ventes_comptoir').objectStore('ventes_comptoir').get(id);
      q.onsuccess = () => {
        if (q.result) { db.close(); fini(Date.now()); }
        else if (Date.now() > fin) { db.close(); fini(null); }
        else setTimeout(voir, 20);
      };
      q.onerror = () => { db.close(); fini(null); };
    };
    voir();
  };
  r.onerror = () => fini(null);`;

function portLibre(): Promise<number> {
  return new Promise((ok, echec) => {
    const s = createServer();
    s.once('error', echec);
    s.listen(0, '127.0.0.1', () => {
      const port = (s.address() as { port: number }).port;
      s.close(() => ok(port));
    });
  });
}

async function attendre<T>(f: () => Promise<T | null | undefined | false>, message: string, delai = 60000): Promise<T> {
  const fin = Date.now() + delai;
  for (;;) {
    const v = await f().catch(() => null);
    if (v) return v;
    if (Date.now() > fin) throw new Error(`Délai dépassé : ${message}`);
    await new Promise((r) => setTimeout(r, 150));
  }
}

const empreinte = (secret: string, sel: string) => pbkdf2Sync(secret, Buffer.from(sel, 'hex'), 600_000, 32, 'sha256').toString('hex');

describe('partage Wi-Fi : délai d’un changement accepté jusqu’à la base de l’appareil maître', () => {
  const dossier = mkdtempSync(join(tmpdir(), 'talmeo-banc-delai-'));
  let pilote: PiloteWebKit;
  let session: SessionFenetre;
  let serveur = '';

  async function api(methode: string, chemin: string, corps?: unknown, jeton?: string) {
    const r = await fetch(`${serveur}${chemin}`, {
      method: methode,
      headers: { 'Content-Type': 'application/json', ...(jeton ? { Authorization: `Bearer ${jeton}` } : {}) },
      body: corps === undefined ? undefined : JSON.stringify(corps),
    });
    return { statut: r.status, json: (await r.json()) as Record<string, unknown> };
  }
  const element = (genre: string, nom: string) => attendre(() => session.executer<Element | null>(TROUVER, genre, nom), `${genre} « ${nom} »`);
  const cliquer = async (genre: string, nom: string) => {
    const e = await element(genre, nom);
    await session.executer("arguments[0].scrollIntoView({ block: 'center' }); return 1", e);
    await session.cliquer(e);
  };
  const attendreMessage = (motif: RegExp) =>
    attendre(async () => {
      const t = await session.executer<string | null>("return document.querySelector('[data-message-equipe]')?.textContent ?? null");
      return t && motif.test(t) ? t : null;
    }, `message ${motif}`, 120000);

  beforeAll(async () => {
    const port = await portLibre();
    serveur = `http://127.0.0.1:${port}`;
    pilote = await PiloteWebKit.demarrer({
      ...process.env,
      TALMEO_PORT_WIFI_ESSAI: String(port),
      XDG_DATA_HOME: join(dossier, 'donnees'),
      HOME: join(dossier, 'maison'),
    });
    session = await pilote.ouvrirSession();
  });
  afterAll(async () => {
    await session?.fermer();
    await pilote?.arreter();
    rmSync(dossier, { recursive: true, force: true });
  });

  it(`${FICHES} ventes, ${CHANGEMENTS} changements`, { timeout: 900_000 }, async () => {
    await session.saisir(await element('champ', 'Identifiant du Propriétaire *'), 'Proprietaire');
    await session.saisir(await element('champ', 'Code PIN personnel (6 chiffres) *'), '482915');
    await cliquer('button', 'Créer le compte et démarrer');
    await attendre(() => session.executer<boolean>("return [...document.querySelectorAll('h1,h2')].some((h) => h.textContent.startsWith('Tableau de bord — '))"), 'tableau de bord');
    for (let debut = 0; debut < FICHES; debut += 5000) {
      if (!(await session.executerAsync<boolean>(REMPLIR, debut, Math.min(FICHES, debut + 5000)))) throw new Error('remplissage impossible');
    }
    await session.cliquer(
      await attendre(
        () => session.executer<Element | null>(`return document.querySelector('nav[aria-label="Navigation principale"] button[title="Équipe"]')`),
        'entrée Équipe',
      ),
    );
    await cliquer('button', 'Activer le partage Wi-Fi local');
    await attendreMessage(/^Partage Wi-Fi local actif sur /);
    await session.saisir(await element('champ', 'Nom complet *'), 'Awa Nkounkou');
    await session.saisir(await element('champ', 'Identifiant *'), 'caisse2');
    await session.saisir(await element('champ', 'Mot de passe *'), 'secret1');
    await session.saisir(await element('champ', 'PIN (6 chiffres) *'), '123456');
    await session.executer("const s = document.getElementById('eq-role'); s.value = 'gestionnaire'; s.dispatchEvent(new Event('change', { bubbles: true })); return 1");
    await cliquer('button', 'Créer le collaborateur');
    await attendreMessage(/^Collaborateur créé/);
    const code = await session.executer<string>("return document.querySelector('.talmeo-equipe-invitation').dataset.code");
    // The invitation reaches the server with the next publication.
    await attendre(async () => (await api('POST', '/api/wifi/rejoindre', { code })).statut === 200, 'invitation publiée');
    const sel = String((await api('GET', '/api/wifi/salt?identifiant=caisse2')).json.sel_hex);
    const nouveauSel = randomBytes(16).toString('hex');
    const connexion = await api('POST', '/api/wifi/login', {
      identifiant: 'caisse2',
      pin_hash_hex: empreinte('123456', sel),
      mot_de_passe_hash_hex: empreinte('secret1', sel),
      code_invite: code,
      nouveau_sel_hex: nouveauSel,
      nouveau_pin_hash_hex: empreinte('654321', nouveauSel),
      nouveau_mdp_hash_hex: empreinte('motdepasse2', nouveauSel),
      device_label: 'Banc',
    });
    if (connexion.statut !== 200) throw new Error(JSON.stringify(connexion.json));
    const jeton = String(connexion.json.token);

    // Same machine, same clock: from the server's answer to the moment the page's database
    // holds the record (read every 20 ms in the page).
    const delais: number[] = [];
    for (let k = 0; k < CHANGEMENTS; k++) {
      await new Promise((ok) => setTimeout(ok, Math.random() * 2000));
      const id = `lat-${k}`;
      const attente = session.executerAsync<number | null>(ATTENDRE_FICHE, id);
      const r = await api('POST', '/api/wifi/mutate', { type: 'upsert', table: 'ventes_comptoir', op_uuid: randomUUID(), record: { id, quantite: 1 } }, jeton);
      const accepte = Date.now();
      if (r.statut !== 200) throw new Error(JSON.stringify(r.json));
      const vu = await attente;
      if (vu === null) throw new Error(`${id} jamais reçu`);
      delais.push(Math.max(vu - accepte, 0));
    }
    delais.sort((a, b) => a - b);
    const rang = (p: number) => delais[Math.min(delais.length - 1, Math.ceil((p / 100) * delais.length) - 1)];
    console.log(
      `[délai changement accepté → base de l’appareil maître, ${FICHES} ventes, ${CHANGEMENTS} changements] ` +
        `médiane ${rang(50)} ms · p95 ${rang(95)} ms · max ${delais[delais.length - 1]} ms`,
    );
  });
});
