/**
 * What a listener on the pharmacy's Wi-Fi gets from a phone: the real main device (the
 * desktop program's test build, sharing on 127.0.0.1) and a phone in Chromium on a plain-HTTP
 * origin. Every byte the phone exchanges with "/api/wifi/" is kept, as a listener would keep
 * it; then: no digest of the first access in it, no text of a record shown on the phone, and
 * no captured request that works when replayed from another address (127.0.0.2).
 */
import { request } from 'node:http';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { lancerChromium, type Navigateur } from '../support/navigateur';
import { DELAI_TRAVAIL, DELAI_ECRAN } from '../support/delais';
import { attendre, attendreMessageEquipe, creerProprietaire, inviterCaisse2, lireTablePage, ouvrirEquipe, ouvrirFenetre, portLibre, type Fenetre } from './outils';

interface Echange {
  methode: string;
  chemin: string;
  type: string;
  corps: Buffer;
  statut: number;
  reponse: Buffer;
}

/** Sends captured bytes again from another device's address; answers the status. */
function rejouer(port: number, e: Echange, adresse: string): Promise<number> {
  return new Promise((resoudre, rejeter) => {
    const r = request(
      { host: '127.0.0.1', port, localAddress: adresse, method: e.methode, path: e.chemin, headers: { 'Content-Type': e.type, 'Content-Length': e.corps.length } },
      (reponse) => {
        reponse.resume();
        reponse.on('end', () => resoudre(reponse.statusCode ?? 0));
      },
    );
    r.on('error', rejeter);
    r.end(e.corps);
  });
}

describe('un écouteur du Wi-Fi face au téléphone', () => {
  let bureau: Fenetre;
  let telephone: Navigateur;
  let port = 0;

  beforeAll(async () => {
    port = await portLibre();
    bureau = await ouvrirFenetre('talmeo-ecoute-', { TALMEO_PORT_WIFI_ESSAI: String(port) });
    telephone = await lancerChromium({ args: ['--host-resolver-rules=MAP talmeo.lan 127.0.0.1'], viewport: { width: 360, height: 740 } });
  });
  afterAll(async () => {
    await telephone?.fermer();
    await bureau?.fermer();
  });

  it('ne voit ni empreinte ni fiche, et ne peut rien rejouer', async () => {
    const fenetre = bureau.session;
    await creerProprietaire(bureau);
    await bureau.cliquer('button', 'Charger des exemples (5 modules)');
    await attendre(async () => ((await lireTablePage<unknown>(fenetre, 'stock_medicaments'))?.length ?? 0) > 0, 'exemples chargés');
    await ouvrirEquipe(fenetre);
    await bureau.cliquer('button', 'Activer le partage Wi-Fi local');
    await attendreMessageEquipe(fenetre, new RegExp(`^Partage Wi-Fi local actif sur http://[^ ]+:${port}\\.`));
    const code = await inviterCaisse2(bureau);

    const page = await telephone.contexte.newPage();
    const echanges: Echange[] = [];
    const enCours: Promise<void>[] = [];
    page.on('response', (reponse) => {
      const requete = reponse.request();
      const url = new URL(requete.url());
      if (!url.pathname.startsWith('/api/wifi/')) return;
      enCours.push(
        reponse
          .body()
          .catch(() => Buffer.alloc(0))
          .then((corps) => {
            echanges.push({
              methode: requete.method(),
              chemin: url.pathname + url.search,
              type: requete.headers()['content-type'] ?? '',
              corps: requete.postDataBuffer() ?? Buffer.alloc(0),
              statut: reponse.status(),
              reponse: corps,
            });
          }),
      );
    });

    await page.goto(`http://talmeo.lan:${port}/rejoindre-equipe?invite=${code}`);
    await page.getByRole('button', { name: "Valider le code d'invitation" }).click();
    await page.getByRole('heading', { name: 'Connexion collaborateur' }).waitFor();
    await page.getByLabel('Mot de passe initial (remis par le Propriétaire) *').fill('secret1');
    await page.getByLabel('Code PIN initial à 6 chiffres *').fill('123456');
    await page.getByLabel('Nouveau mot de passe personnel (6+ car.) *').fill('motdepasse2');
    await page.getByLabel('Confirmer le nouveau mot de passe *').fill('motdepasse2');
    await page.getByLabel('Nouveau PIN (6 chiffres) *').fill('654321');
    await page.getByLabel('Confirmer le nouveau PIN *').fill('654321');
    await page.getByRole('button', { name: "Enregistrer mes accès et ouvrir l'application" }).click();
    await page.getByRole('heading', { name: /^Tableau de bord — / }).waitFor({ timeout: DELAI_TRAVAIL });

    // A sale is made on the phone and its ticket (the client's name) shown in its list.
    const client = 'Écoute-Konaté';
    await page.locator('.talmeo-tuile-module', { hasText: 'Ventes' }).click();
    await page.getByRole('button', { name: 'Ajouter Vente / Ordonnance' }).click();
    await page.locator('#f-numero_vente').fill(client);
    await page.locator('#f-code_produit').fill('MED-XOV-002');
    await page.locator('#f-type_delivrance').selectOption('Vente comptoir directe');
    await page.locator('#f-nom_client').fill(client);
    await page.locator('#f-prescripteur').fill('Conseil officinal');
    await page.locator('#f-quantite').fill('1');
    await expect.poll(() => page.locator('#f-prix_unitaire').inputValue(), { timeout: DELAI_ECRAN }).toBe('4 500');
    await page.locator('#f-montant_verse').fill('0');
    await page.locator('#f-statut').selectOption('Crédit autorisé');
    await page.getByRole('button', { name: 'Enregistrer', exact: true }).click();
    await page.locator('tr', { hasText: client }).waitFor({ timeout: DELAI_TRAVAIL });

    // The main device took the first access over: its digests are what must not have travelled.
    const compte = await attendre(async () => {
      const c = (await lireTablePage<Record<string, unknown>>(fenetre, 'comptes'))?.find((x) => x.identifiant === 'caisse2');
      return c?.premier_acces === false ? c : null;
    }, 'premier accès repris', DELAI_TRAVAIL);
    const patients = (await lireTablePage<Record<string, unknown>>(fenetre, 'suivi_patients')) ?? [];
    await page.close();
    await Promise.all(enCours);

    const tout = Buffer.concat(echanges.flatMap((e) => [Buffer.from(e.chemin), e.corps, e.reponse]));
    const secrets = [String(compte.pin_hash_hex), String(compte.mot_de_passe_hash_hex), client];
    const noms = patients.map((p) => Object.values(p).find((v) => typeof v === 'string' && /^[A-ZÉ][a-zé]+ [A-ZÉ]/.test(v))).filter((v): v is string => !!v);
    expect(noms.length).toBeGreaterThan(0);
    for (const texte of [...secrets, ...noms]) {
      expect(tout.includes(Buffer.from(texte, 'utf8')), texte).toBe(false);
      if (/^[0-9a-f]{64}$/.test(texte)) expect(tout.includes(Buffer.from(texte, 'hex')), texte).toBe(false);
    }
    expect(echanges.some((e) => e.chemin === '/api/wifi/canal')).toBe(true);

    // Every captured request, sent again from another device.
    const rejeux = [];
    for (const e of echanges.filter((x) => x.methode === 'POST')) {
      rejeux.push([e.chemin, await rejouer(port, e, '127.0.0.2')] as const);
    }
    const publiques = new Set(['/api/wifi/defi']);
    for (const [chemin, statut] of rejeux) {
      if (publiques.has(chemin)) continue;
      expect(statut, chemin).not.toBe(200);
    }
    expect(rejeux.filter(([c]) => c === '/api/wifi/login' || c === '/api/wifi/canal').every(([, s]) => s === 401)).toBe(true);
  });
});
