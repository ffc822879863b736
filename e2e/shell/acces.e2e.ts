/** First run, sign-in, locks and per-account theme in real Chromium with real IndexedDB. */
import { describe, expect, it } from 'vitest';
import { TRAVAIL, DELAI_ECRAN } from '../support/delais';
import { servirDist } from '../support/serveurs';
import { serveurEtChromium } from '../support/suite';
import {
  ajouterComptes,
  attendreEcran,
  PIN_PROPRIETAIRE,
  premierDemarrage,
  seConnecter,
  surveillerErreurs,
  verrouiller,
} from './outils';

const TITRE_DASHBOARD = /^Tableau de bord — /;

describe('accès au poste principal', () => {
  const suite = serveurEtChromium({ serveur: servirDist, chromiumParTest: true });

  it('assistant: draft kept across a reload, step 1 submit, page head, reload and new session', async () => {
    const page = await suite.navigateur.contexte.newPage();
    const erreurs = surveillerErreurs(page);
    await page.goto(suite.serveur.url);
    expect(await page.title()).toBe('TALMEO Verolan — Application hors ligne TALMEO');
    const tete = await page.evaluate(() => ({
      lang: document.documentElement.lang,
      theme: document.documentElement.dataset.theme,
      couleur: document.querySelector('meta[name="theme-color"]')?.getAttribute('content'),
      description: document.querySelector('meta[name="description"]')?.getAttribute('content'),
      csp: document.querySelector('meta[http-equiv="Content-Security-Policy"]')?.getAttribute('content'),
    }));
    expect(tete).toMatchObject({ lang: 'fr', theme: 'clair', couleur: '#1D3F91' });
    expect(tete.description).toMatch(/^TALMEO Verolan : Gestion complète et 100 % hors ligne/);
    expect(tete.csp).toContain("script-src 'self'");

    // Wrong values are refused under the fields.
    await page.getByLabel('Identifiant du Propriétaire *').fill('  ');
    await page.getByRole('button', { name: 'Créer le compte et démarrer' }).click();
    await page.getByText("L'identifiant Propriétaire est obligatoire.").waitFor();
    await page.getByLabel('Identifiant du Propriétaire *').fill('Proprietaire');
    await page.getByLabel('Code PIN personnel (6 chiffres) *').pressSequentially('12a34');
    expect(await page.getByLabel('Code PIN personnel (6 chiffres) *').inputValue()).toBe('1234');
    await page.getByRole('button', { name: 'Créer le compte et démarrer' }).click();
    await page.getByText('Le code PIN doit comporter exactement 6 chiffres.').waitFor();

    // The draft restores step, identifier and country after a reload, never the PIN.
    await page.getByLabel('Pays et devise (CFA / RDC hors ligne) *').selectOption('SN');
    await page.getByRole('button', { name: 'Configurer ma structure' }).click();
    await page.getByLabel('Ville de signature').waitFor();
    await page.reload();
    await page.getByLabel('Ville de signature').waitFor();
    expect(await page.getByLabel('Fonction du signataire').inputValue()).toBe('Le Directeur');
    await page.getByRole('button', { name: 'Précédent' }).click();
    expect(await page.getByLabel('Identifiant du Propriétaire *').inputValue()).toBe('Proprietaire');
    expect(await page.getByLabel('Pays et devise (CFA / RDC hors ligne) *').inputValue()).toBe('SN');
    expect(await page.getByLabel('Code PIN personnel (6 chiffres) *').inputValue()).toBe('');
    expect(await page.evaluate(() => localStorage.getItem('talmeo-assistant-draft-v1'))).not.toContain('1234');

    // Submitting from step 1 keeps the step 2 defaults.
    await page.getByLabel('Code PIN personnel (6 chiffres) *').fill(PIN_PROPRIETAIRE);
    await page.getByRole('button', { name: 'Créer le compte et démarrer' }).click();
    await page.getByRole('heading', { name: 'Tableau de bord — Mon Entreprise' }).waitFor(TRAVAIL);
    await page.getByText('Sénégal · FCFA · Session :').waitFor();
    await page.getByRole('button', { name: 'Charger des exemples (5 modules)' }).waitFor();
    const stocke = await page.evaluate(async () => {
      const db = await new Promise<IDBDatabase>((ok) => {
        const r = indexedDB.open('talmeo_com_talmeo_verolan');
        r.onsuccess = () => ok(r.result);
      });
      const lire = (table: string, cle?: string) =>
        new Promise<unknown>((ok) => {
          const s = db.transaction(table).objectStore(table);
          const r = cle ? s.get(cle) : s.getAll();
          r.onsuccess = () => ok(r.result);
        });
      const resultat = { structure: await lire('parametres', 'structure'), comptes: await lire('comptes') };
      db.close();
      return resultat;
    });
    expect(stocke.structure).toMatchObject({
      valeur: {
        nomOrganisme: 'Mon Entreprise',
        villeSignature: 'Brazzaville',
        signataireFonction: 'Le Directeur',
        paysCode: 'SN',
        mentionsDroite: 'Sénégal\nDevise : FCFA (XOF)',
      },
    });
    expect(stocke.comptes).toEqual([
      expect.objectContaining({ identifiant: 'Proprietaire', nom_complet: 'Proprietaire', role: 'proprietaire', actif: true }),
    ]);
    expect(JSON.stringify(stocke.comptes)).not.toContain(PIN_PROPRIETAIRE);
    expect(await page.evaluate(() => localStorage.getItem('talmeo-assistant-draft-v1'))).toBeNull();

    // A reload stays signed in; a new browser session (new tab) asks for the PIN.
    await page.reload();
    await page.getByRole('heading', { name: TITRE_DASHBOARD }).waitFor();
    const autre = await suite.navigateur.contexte.newPage();
    await autre.goto(suite.serveur.url);
    await autre.getByText('Saisissez votre code PIN à 6 chiffres pour accéder à vos données locales.').waitFor();
    expect(await autre.getByLabel('Compte *').inputValue()).toBe('Proprietaire');
    expect(erreurs).toEqual([]);
  });

  it('sign-in refusals, case-insensitive identifier, revoked account', async () => {
    const page = await suite.navigateur.contexte.newPage();
    await premierDemarrage(page, suite.serveur.url);
    await ajouterComptes(page, [{ identifiant: 'ancien', role: 'operateur', pin: '111111', actif: false }]);
    await verrouiller(page);
    await page.getByText('Session verrouillée manuellement.').waitFor();
    const statut = page.getByRole('status');
    expect(await statut.textContent()).toBe('Saisissez vos 6 chiffres');
    await page.getByLabel('Code PIN (6 chiffres) *').fill('000');
    expect(await statut.textContent()).toBe('3 / 6 chiffres saisis');
    await page.getByLabel('Code PIN (6 chiffres) *').fill('000000');
    expect(await statut.textContent()).toBe('PIN complet — prêt à déverrouiller');

    // One active account: a text input, so the revoked identifier can be typed.
    const cas: [string, string, string][] = [
      ['Proprietaire', '000000', 'Code PIN incorrect. Veuillez réessayer.'],
      ['inconnu', '000000', 'Identifiant introuvable sur cet appareil.'],
      ['ANCIEN', '111111', 'Ce compte a été révoqué par le Propriétaire.'],
    ];
    for (const [identifiant, pin, message] of cas) {
      await seConnecter(page, identifiant, pin);
      await page.getByText(message).waitFor(TRAVAIL);
    }
    await seConnecter(page, 'Proprietaire', '000000');
    await page.getByText('Code PIN incorrect. Veuillez réessayer.').waitFor(TRAVAIL);
    expect(await page.getByLabel('Code PIN (6 chiffres) *').inputValue()).toBe('');
    await page.getByLabel('Code PIN (6 chiffres) *').fill('1');
    expect(await page.getByText('Code PIN incorrect. Veuillez réessayer.').count()).toBe(0);
    await seConnecter(page, '  PROPRIETAIRE ', PIN_PROPRIETAIRE);
    await page.getByRole('heading', { name: TITRE_DASHBOARD }).waitFor(TRAVAIL);
  });

  it('locks after 15 minutes idle, and after 15 minutes in the background but not 14', async () => {
    const page = await suite.navigateur.contexte.newPage();
    await page.clock.install();
    await premierDemarrage(page, suite.serveur.url);
    const cacher = (cache: boolean) =>
      page.evaluate((c) => {
        Object.defineProperty(document, 'visibilityState', { value: c ? 'hidden' : 'visible', configurable: true });
        document.dispatchEvent(new Event('visibilitychange'));
      }, cache);

    await page.clock.fastForward('14:30');
    await page.keyboard.press('Shift');
    await page.clock.fastForward('14:30');
    expect(await page.getByRole('heading', { name: TITRE_DASHBOARD }).count()).toBe(1);
    await page.clock.fastForward('01:00');
    await page.getByText("Verrouillage automatique après 15 minutes d'inactivité.").waitFor();
    expect(await page.evaluate(() => sessionStorage.getItem('talmeo-session-uid'))).toBeNull();
    await seConnecter(page, 'Proprietaire', PIN_PROPRIETAIRE);
    await page.getByRole('heading', { name: TITRE_DASHBOARD }).waitFor(TRAVAIL);

    await cacher(true);
    await page.clock.fastForward('14:00');
    await cacher(false);
    await page.clock.fastForward('00:20');
    expect(await page.getByRole('heading', { name: TITRE_DASHBOARD }).count()).toBe(1);
    await page.keyboard.press('Shift');
    await cacher(true);
    await page.clock.fastForward('15:00');
    await cacher(false);
    await page.getByText('Verrouillage automatique après 15 minutes en arrière-plan.').waitFor();
  });

  it('the idle lock takes an open preview and a laid-out print off the page: no record readable, no document button', async () => {
    const page = await suite.navigateur.contexte.newPage();
    const erreurs = surveillerErreurs(page);
    // a stand-in desktop host, so that printing lays the document into the page
    await page.addInitScript(() => {
      window.print = () => undefined;
      (window as unknown as Record<string, unknown>).__TALMEO__ = {
        core: { invoke: async (commande: string) => (commande === 'etat_serveur_wifi' ? null : true) },
      };
    });
    await page.clock.install();
    await premierDemarrage(page, suite.serveur.url);
    await page.getByRole('button', { name: 'Charger des exemples (5 modules)' }).click();
    await expect.poll(() => page.getByTestId('total-enregistrements').textContent(), TRAVAIL).not.toBe('0');
    await page.getByRole('button', { name: /Stock médicaments, lots et péremptions/ }).first().click();
    await attendreEcran(page, 'module');
    await page.getByRole('button', { name: 'Aperçu' }).click();
    const dialogue = page.getByRole('dialog', { name: /^Visualiseur PDF A4 : / });
    await dialogue.getByText('MED-XOV-001').waitFor();
    await dialogue.getByRole('button', { name: 'Imprimer' }).click();
    await page.locator('#talmeo-zone-impression').getByText('MED-XOV-001').waitFor({ state: 'attached' });

    await page.clock.fastForward('15:30');
    await page.getByText("Verrouillage automatique après 15 minutes d'inactivité.").waitFor();
    expect(await page.getByRole('dialog').count()).toBe(0);
    for (const bouton of ['Imprimer', 'Enregistrer PDF', 'Partager', 'Externe']) {
      expect(await page.getByRole('button', { name: bouton }).count()).toBe(0);
    }
    const texte = await page.evaluate(() => document.documentElement.textContent ?? '');
    expect(texte).not.toContain('MED-XOV-001');
    expect(texte).not.toMatch(/Paracétamol|Amoxicilline/);
    expect(await page.locator('#talmeo-zone-impression, #talmeo-zone-impression-style, .talmeo-apercu-hote').count()).toBe(0);

    // signed in again: the preview does not come back
    await seConnecter(page, 'Proprietaire', PIN_PROPRIETAIRE);
    await page.getByRole('heading', { name: TITRE_DASHBOARD }).waitFor(TRAVAIL);
    expect(await page.getByRole('dialog').count()).toBe(0);
    expect(erreurs).toEqual([]);
  });

  it('keeps a theme per account and the last one for the device', async () => {
    const page = await suite.navigateur.contexte.newPage();
    await premierDemarrage(page, suite.serveur.url);
    await ajouterComptes(page, [{ identifiant: 'caisse', role: 'operateur', pin: '222222', nom_complet: 'Awa Caisse' }]);
    const theme = () => page.evaluate(() => document.documentElement.dataset.theme);
    await page.getByRole('button', { name: 'Changer de thème' }).click();
    expect(await theme()).toBe('sombre');
    await verrouiller(page);
    expect(await theme()).toBe('sombre');
    // Two active accounts: a drop-down "full name (identifier)".
    expect(await page.getByLabel('Compte *').evaluate((e) => e.tagName)).toBe('SELECT');
    expect((await page.getByRole('option').allTextContents()).sort()).toEqual([
      'Awa Caisse (caisse)',
      'Proprietaire (Proprietaire)',
    ]);
    await seConnecter(page, 'caisse', '222222');
    await page.getByRole('heading', { name: TITRE_DASHBOARD }).waitFor(TRAVAIL);
    expect(await theme()).toBe('sombre');
    await page.getByRole('button', { name: 'Changer de thème' }).click();
    expect(await theme()).toBe('clair');
    await verrouiller(page);
    await seConnecter(page, 'Proprietaire', PIN_PROPRIETAIRE);
    await page.getByRole('heading', { name: TITRE_DASHBOARD }).waitFor(TRAVAIL);
    await expect.poll(theme, { timeout: DELAI_ECRAN }).toBe('sombre');
    await verrouiller(page);
    await seConnecter(page, 'caisse', '222222');
    await attendreEcran(page, 'accueil', TRAVAIL);
    await expect.poll(theme, { timeout: DELAI_ECRAN }).toBe('clair');
  });
});
