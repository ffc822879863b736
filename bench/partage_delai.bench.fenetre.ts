/**
 * Time from a change accepted by the main device's server to its presence in the main
 * device's database, in the real window (test build): the owner shares from the team
 * screen with N sales stored (TALMEO_BENCH_FICHES, 50 000 by default), this process plays a
 * collaborator's phone on 127.0.0.1 and sends 50 upserts one by one, each at a random moment
 * of the 2-second cycle, and reads the page's database until the record is there.
 * TALMEO_BENCH=1 xvfb-run -a npx vitest run --config vitest.fenetre.config.ts bench/partage_delai.bench.fenetre.ts
 */
import { afterAll, beforeAll, describe, it } from 'vitest';
import { randomUUID } from 'node:crypto';
import { DELAI_TRAVAIL } from '../e2e/support/delais';
import { appelerApi, attendre, attendreMessageEquipe, creerProprietaire, inviterCaisse2, ouvrirEquipe, ouvrirFenetre, portLibre, premierAccesCaisse2, type Fenetre } from '../e2e/fenetre/outils';
import type { SessionFenetre } from '../e2e/fenetre/webdriver';

const FICHES = Number(process.env.TALMEO_BENCH_FICHES ?? 50_000);
const CHANGEMENTS = 50;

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

describe('partage Wi-Fi : délai d’un changement accepté jusqu’à la base de l’appareil maître', () => {
  let fenetre: Fenetre;
  let session: SessionFenetre;
  let serveur = '';

  const api = (methode: string, chemin: string, corps?: unknown, jeton?: string) => appelerApi(serveur, methode, chemin, corps, jeton);
  const cliquer = (genre: string, nom: string) => fenetre.cliquer(genre, nom);
  const attendreMessage = (motif: RegExp) => attendreMessageEquipe(session, motif, 120000);

  beforeAll(async () => {
    const port = await portLibre();
    serveur = `http://127.0.0.1:${port}`;
    fenetre = await ouvrirFenetre('talmeo-banc-delai-', { TALMEO_PORT_WIFI_ESSAI: String(port) });
    session = fenetre.session;
  });
  afterAll(async () => fenetre?.fermer());

  it(`${FICHES} ventes, ${CHANGEMENTS} changements`, { timeout: 900_000 }, async () => {
    await creerProprietaire(fenetre);
    for (let debut = 0; debut < FICHES; debut += 5000) {
      if (!(await session.executerAsync<boolean>(REMPLIR, debut, Math.min(FICHES, debut + 5000)))) throw new Error('remplissage impossible');
    }
    await ouvrirEquipe(session, DELAI_TRAVAIL);
    await cliquer('button', 'Activer le partage Wi-Fi local');
    await attendreMessage(/^Partage Wi-Fi local actif sur /);
    const code = await inviterCaisse2(fenetre, 120000);
    // The invitation reaches the server with the next publication.
    await attendre(async () => (await api('POST', '/api/wifi/rejoindre', { code })).statut === 200, 'invitation publiée', DELAI_TRAVAIL);
    const connexion = await premierAccesCaisse2(serveur, code, 'Banc');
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
