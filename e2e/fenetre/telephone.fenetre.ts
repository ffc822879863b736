/**
 * Staff phones against the real main device: the desktop program's test build
 * runs in the real window (owner, team, sharing on 127.0.0.1 at a port chosen
 * here) and Chromium plays the phones on a non-secure origin
 * (http://talmeo.lan:<port>, mapped to 127.0.0.1): no WebCrypto, hashing in
 * the Worker. Join by the invitation link, first access, sales created and
 * edited on the phone and found in the main device's database, three changes
 * made offline and sent in order, a second phone seeing the first one's
 * change, a change made offline that meets a newer version and is kept
 * through the conflict dialog, revocation back to the join screen.
 */
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { lancerChromium, type Navigateur } from '../support/navigateur';
import { DELAI_TRAVAIL, DELAI_ECRAN } from '../support/delais';
import { attendre, attendreMessageEquipe, creerProprietaire, inviterCaisse2, lireTablePage, ouvrirEquipe, ouvrirFenetre, portLibre, type Fenetre } from './outils';
import type { SessionFenetre } from './webdriver';

const APPEL_COMMANDE = `
  const [commande, args, fini] = arguments;
  window.__TALMEO__.core.invoke(commande, args)
    .then((valeur) => fini({ ok: true, valeur }), (erreur) => fini({ ok: false, erreur: String(erreur) }));`;

const AGENT_ANDROID = 'Mozilla/5.0 (Linux; Android 14; Pixel 7) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0 Mobile Safari/537.36';

interface Vente {
  id: string;
  nom_client: string;
  quantite: number;
  version_enregistrement: number;
}
interface EntreeJournal {
  action: string;
  utilisateur: string;
  cible: string;
  horodatage: string;
}

/** The phone's banner text. */
const banniere = (page: Page) => page.getByTestId('banniere-collaborateur').textContent();

/**
 * Fills and saves the sale form already open on the phone; the ticket number
 * is the client's name (the phone's list shows the ticket, not the client).
 */
async function remplirVente(page: Page, client: string, quantite: string): Promise<void> {
  await page.locator('#f-numero_vente').fill(client);
  await page.locator('#f-code_produit').fill('MED-XOV-002');
  await page.locator('#f-type_delivrance').selectOption('Vente comptoir directe');
  await page.locator('#f-nom_client').fill(client);
  await page.locator('#f-prescripteur').fill('Conseil officinal');
  await page.locator('#f-quantite').fill(quantite);
  // the unit price comes from the chosen medicine
  await expect.poll(() => page.locator('#f-prix_unitaire').inputValue(), { timeout: DELAI_ECRAN }).toBe('4 500');
  await page.locator('#f-montant_verse').fill('0');
  await page.locator('#f-statut').selectOption('Crédit autorisé');
  await page.getByRole('button', { name: 'Enregistrer', exact: true }).click();
}

const VENTE_ENREGISTREE = /^Vente \S+ enregistrée\./;

async function nouvelleVente(page: Page, client: string, message: string | RegExp): Promise<void> {
  await page.getByRole('button', { name: 'Ajouter Vente / Ordonnance' }).click();
  await remplirVente(page, client, '2');
  await page.getByRole('status').filter({ hasText: message }).waitFor({ timeout: DELAI_TRAVAIL });
}

describe('téléphones du personnel contre l’appareil maître réel', () => {
  let bureau: Fenetre;
  let fenetre: SessionFenetre;
  let telephone: Navigateur;
  let second: Navigateur;
  let port = 0;

  const cliquer = (genre: string, nom: string, motif = false) => bureau.cliquer(genre, nom, motif);
  const attendreMessage = (motif: RegExp) => attendreMessageEquipe(fenetre, motif);
  const lireTable = <T,>(table: string) => lireTablePage<T>(fenetre, table);
  const commande = async (nom: string, args: Record<string, unknown> = {}) => {
    const r = await fenetre.executerAsync<{ ok: boolean; valeur?: unknown; erreur?: string }>(APPEL_COMMANDE, nom, args);
    if (!r.ok) throw new Error(`${nom} : ${r.erreur}`);
    return r.valeur;
  };
  /** The main device's sales once `condition` holds for them (the 2-second cycle applies the phones' changes). */
  const ventesMaitre = (condition: (v: Vente[]) => boolean, quoi: string) =>
    attendre(async () => {
      const v = await lireTable<Vente>('ventes_comptoir');
      return v && condition(v) ? v : null;
    }, quoi, DELAI_TRAVAIL);

  beforeAll(async () => {
    port = await portLibre();
    bureau = await ouvrirFenetre('talmeo-telephone-', { TALMEO_PORT_WIFI_ESSAI: String(port) });
    fenetre = bureau.session;
    const regles = `--host-resolver-rules=MAP talmeo.lan 127.0.0.1`;
    telephone = await lancerChromium({ args: [regles, `--user-agent=${AGENT_ANDROID}`], viewport: { width: 360, height: 740 } });
    second = await lancerChromium({ args: [regles], viewport: { width: 800, height: 1000 } });
  });
  afterAll(async () => {
    await telephone?.fermer();
    await second?.fermer();
    await bureau?.fermer();
  });

  it('rejoint par le lien, personnalise ses accès, vend en ligne et hors ligne, est vu du second téléphone, puis est révoqué', async () => {
    // Main device: owner, the examples (medicines to sell), sharing on, one collaborator invited.
    await creerProprietaire(bureau);
    await cliquer('button', 'Charger des exemples (5 modules)');
    await attendre(async () => ((await lireTable<Vente>('stock_medicaments'))?.length ?? 0) > 0, 'exemples chargés');
    await ouvrirEquipe(fenetre);
    await cliquer('button', 'Activer le partage Wi-Fi local');
    await attendreMessage(new RegExp(`^Partage Wi-Fi local actif sur http://[^ ]+:${port}\\.`));
    const code = await inviterCaisse2(bureau);

    // The phone opens the invitation link: a plain-HTTP LAN origin, not a secure context.
    const page = await telephone.contexte.newPage();
    const erreurs: string[] = [];
    page.on('pageerror', (e) => erreurs.push(e.message));
    await page.goto(`http://talmeo.lan:${port}/rejoindre-equipe?invite=${code}`);
    await page.getByRole('heading', { name: "Rejoindre l'équipe" }).waitFor();
    expect(await page.evaluate('[window.isSecureContext, typeof crypto.subtle]')).toEqual([false, 'undefined']);
    // The phone loads its own part of the page's script, compressed (the build stores a gzip copy).
    const scripts = (await page.evaluate(
      "performance.getEntriesByType('resource').filter((e) => e.name.endsWith('.js')).map((e) => [e.name, e.encodedBodySize, e.decodedBodySize])",
    )) as [string, number, number][];
    expect(scripts.some(([nom]) => nom.includes('AppareilPrincipal'))).toBe(false);
    // (a file of less than 1 KiB gains nothing from it and goes as it is)
    expect(scripts.filter(([, transmis, decode]) => decode > 1024 && transmis >= decode)).toEqual([]);
    expect(await page.getByLabel("Code d'invitation à 6 chiffres *").inputValue()).toBe(code);
    await page.getByRole('button', { name: "Valider le code d'invitation" }).click();
    await page
      .getByText('Invitation validée pour Awa Nkounkou. Connectez-vous et personnalisez immédiatement votre mot de passe et votre PIN.')
      .waitFor();
    await page.getByRole('heading', { name: 'Connexion collaborateur' }).waitFor();
    expect(await page.getByLabel('Identifiant collaborateur *').inputValue()).toBe('caisse2');
    await page.getByLabel('Mot de passe initial (remis par le Propriétaire) *').fill('secret1');
    await page.getByLabel('Code PIN initial à 6 chiffres *').fill('123456');
    await page.getByLabel('Nouveau mot de passe personnel (6+ car.) *').fill('motdepasse2');
    await page.getByLabel('Confirmer le nouveau mot de passe *').fill('motdepasse2');
    await page.getByLabel('Nouveau PIN (6 chiffres) *').fill('123456');
    await page.getByLabel('Confirmer le nouveau PIN *').fill('123456');
    await page.getByRole('button', { name: "Enregistrer mes accès et ouvrir l'application" }).click();
    await page.getByText('Choisissez un PIN personnel différent du PIN initial.').waitFor();
    await page.getByLabel('Nouveau PIN (6 chiffres) *').fill('654321');
    await page.getByLabel('Confirmer le nouveau PIN *').fill('654321');
    await page.getByRole('button', { name: "Enregistrer mes accès et ouvrir l'application" }).click();
    await page.getByRole('heading', { name: /^Tableau de bord — / }).waitFor({ timeout: DELAI_TRAVAIL });
    await expect.poll(() => banniere(page), { timeout: DELAI_ECRAN }).toBe('Connecté au Wi-Fi équipe · Awa Nkounkou (Gestionnaire)');
    expect(await page.getByTestId('mode-collaborateur').textContent()).toBe('Wi-Fi synchronisé');
    // The main device takes the personalised account over at its next cycle.
    await attendre(async () => {
      const c = (await lireTable<{ identifiant: string; premier_acces?: boolean }>('comptes'))?.find((x) => x.identifiant === 'caisse2');
      return c?.premier_acces === false;
    }, 'premier accès repris');

    // A sale created, then edited, on the phone lands in the main device's database and journal.
    await page.locator('.talmeo-tuile-module', { hasText: 'Ventes' }).click();
    // A saved sale says so once, with its receipt.
    await nouvelleVente(page, 'TEL-1', VENTE_ENREGISTREE);
    let ventes = await ventesMaitre((v) => v.some((x) => x.nom_client === 'TEL-1'), 'vente du téléphone reçue');
    const idVente = ventes.find((x) => x.nom_client === 'TEL-1')!.id;
    await page.locator('tr', { hasText: 'TEL-1' }).getByRole('button', { name: /^Actions pour / }).click();
    await page.getByRole('button', { name: "Modifier l'enregistrement" }).click();
    await page.locator('#f-quantite').fill('5');
    await page.getByRole('button', { name: 'Mettre à jour', exact: true }).click();
    await page.getByRole('status').filter({ hasText: 'Modifications enregistrées.' }).waitFor({ timeout: DELAI_TRAVAIL });
    ventes = await ventesMaitre((v) => v.some((x) => x.id === idVente && x.version_enregistrement === 2), 'modification reçue');
    expect(ventes.find((x) => x.id === idVente)).toMatchObject({ quantite: 5, nom_client: 'TEL-1' });
    const journal = (await lireTable<EntreeJournal>('journal'))!;
    // the journal is read in key order: put its entries in time order
    const parHeure = (a: EntreeJournal, b: EntreeJournal) => (a.horodatage < b.horodatage ? -1 : a.horodatage > b.horodatage ? 1 : 0);
    expect(journal.filter((e) => e.cible === `ventes_comptoir:${idVente}`).sort(parHeure).map((e) => [e.action, e.utilisateur])).toEqual([
      ['CREATION', 'caisse2'],
      ['MODIFICATION', 'caisse2'],
    ]);

    // Offline: three sales kept on the phone, listed at once, counted by the banner…
    await telephone.contexte.setOffline(true);
    for (const client of ['HL-1', 'HL-2', 'HL-3']) {
      await nouvelleVente(page, client, 'Hors ligne : opération mise en brouillon local et sera synchronisée au retour du Wi-Fi.');
      await page.locator('tr', { hasText: client }).waitFor();
      expect(await page.locator('tbody tr:not(.talmeo-espaceur)').first().textContent()).toContain(client);
    }
    await expect
      .poll(() => banniere(page))
      .toBe('Hors ligne (brouillons locaux actifs) · Awa Nkounkou (Gestionnaire) · 3 opération(s) en attente');
    expect(await page.evaluate("JSON.parse(localStorage.getItem('talmeo-wifi-offline-queue')).map((c) => c.record.nom_client)")).toEqual([
      'HL-1',
      'HL-2',
      'HL-3',
    ]);
    // …and sent in order by the 4-second refresh once the network is back.
    await telephone.contexte.setOffline(false);
    await expect.poll(() => banniere(page), { timeout: DELAI_TRAVAIL }).toBe('Connecté au Wi-Fi équipe · Awa Nkounkou (Gestionnaire)');
    await ventesMaitre((v) => v.filter((x) => x.nom_client.startsWith('HL-')).length === 3, 'ventes hors ligne reçues');
    const creations = (await lireTable<EntreeJournal>('journal'))!
      .filter((e) => e.action === 'CREATION' && e.utilisateur === 'caisse2')
      .sort((a, b) => (a.horodatage < b.horodatage ? -1 : 1));
    ventes = (await lireTable<Vente>('ventes_comptoir'))!;
    const nomDe = (cible: string) => ventes.find((v) => `ventes_comptoir:${v.id}` === cible)?.nom_client;
    expect(creations.map((e) => nomDe(e.cible))).toEqual(['TEL-1', 'HL-1', 'HL-2', 'HL-3']);

    // A second device signs in directly with the personalised secrets and sees the first phone's next sale.
    const page2 = await second.contexte.newPage();
    page2.on('pageerror', (e) => erreurs.push(e.message));
    await page2.goto(`http://talmeo.lan:${port}/`);
    await page2.getByRole('heading', { name: "Rejoindre l'équipe" }).waitFor();
    await page2.getByRole('tab', { name: 'Connexion directe' }).click();
    await page2.getByLabel('Identifiant collaborateur *').fill('caisse2');
    await page2.getByLabel('Code PIN personnel à 6 chiffres *').fill('654321');
    await page2.getByRole('button', { name: "Se connecter à l'équipe" }).click();
    await page2.getByLabel('Mot de passe personnel *').fill('motdepasse2');
    await page2.getByRole('button', { name: "Se connecter à l'équipe" }).click();
    await page2.getByRole('heading', { name: /^Tableau de bord — / }).waitFor({ timeout: DELAI_TRAVAIL });
    await page2.locator('.talmeo-tuile-module', { hasText: 'Ventes' }).click();
    await page2.locator('tr', { hasText: 'HL-3' }).waitFor();
    await nouvelleVente(page, 'TEL-2', VENTE_ENREGISTREE);
    const depart = Date.now();
    await page2.locator('tr', { hasText: 'TEL-2' }).waitFor({ timeout: DELAI_TRAVAIL });
    // One 4-second refresh, with room for a busy machine.
    expect(Date.now() - depart).toBeLessThan(15_000);

    // The same sale changed on two devices: the phone's change, made offline, meets a newer
    // version on the main device when it is sent (409); the dialog opens and the phone keeps its own.
    const tel2 = (await ventesMaitre((v) => v.some((x) => x.nom_client === 'TEL-2'), 'TEL-2 reçue')).find((x) => x.nom_client === 'TEL-2')!;
    expect(tel2.version_enregistrement).toBe(1);
    await telephone.contexte.setOffline(true);
    await page.locator('tr', { hasText: 'TEL-2' }).getByRole('button', { name: /^Actions pour / }).click();
    await page.getByRole('button', { name: "Modifier l'enregistrement" }).click();
    await page.locator('#f-quantite').fill('7');
    await page.getByRole('button', { name: 'Mettre à jour', exact: true }).click();
    await page.getByRole('status').filter({ hasText: /^Hors ligne : / }).waitFor({ timeout: DELAI_TRAVAIL });
    await page2.locator('tr', { hasText: 'TEL-2' }).getByRole('button', { name: 'Modifier' }).click();
    await page2.locator('#f-quantite').fill('4');
    await page2.getByRole('button', { name: 'Mettre à jour', exact: true }).click();
    await page2.getByRole('status').filter({ hasText: 'Modifications enregistrées.' }).waitFor({ timeout: DELAI_TRAVAIL });
    await ventesMaitre((v) => v.some((x) => x.id === tel2.id && x.version_enregistrement === 2 && x.quantite === 4), 'modification du second appareil reçue');
    await telephone.contexte.setOffline(false);
    const dialogue = page.getByRole('dialog', { name: /Résolution de conflit de synchronisation/ });
    await dialogue.waitFor({ timeout: DELAI_TRAVAIL });
    await dialogue.getByRole('button', { name: 'Garder ma version locale' }).click();
    await dialogue.waitFor({ state: 'detached', timeout: DELAI_TRAVAIL });
    const reglee = await ventesMaitre((v) => v.some((x) => x.id === tel2.id && x.version_enregistrement === 3), 'version du téléphone gardée');
    expect(reglee.find((x) => x.id === tel2.id)).toMatchObject({ quantite: 7, nom_client: 'TEL-2' });
    expect((await page.evaluate<string | null>("localStorage.getItem('talmeo-wifi-conflits')")) ?? '').not.toContain(tel2.id);

    // The owner revokes the phone's session: its next refresh lands on the join screen with the reason.
    // The tab keeps the session's handle: its token, then the channel's keys.
    const jeton = String(await page.evaluate("sessionStorage.getItem('talmeo-wifi-secondary-token')")).split('.')[0];
    await commande('revoquer_session_wifi', { token: jeton });
    await page.getByRole('heading', { name: "Rejoindre l'équipe" }).waitFor({ timeout: DELAI_TRAVAIL });
    await page.getByRole('alert').filter({ hasText: 'Session révoquée par le Propriétaire.' }).waitFor();
    expect(await page.evaluate("sessionStorage.getItem('talmeo-wifi-secondary-token')")).toBeNull();
    // The other device's session goes on.
    await page2.getByTestId('banniere-collaborateur').waitFor();
    expect(erreurs).toEqual([]);
  });
});
