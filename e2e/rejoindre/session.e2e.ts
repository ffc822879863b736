/**
 * Ends of a collaborator session decided by the page itself, in Chromium on a
 * non-secure origin (the built front end; the main device's API played by the
 * test): a stored token refused at start-up, and five minutes without input.
 */
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { TRAVAIL } from '../support/delais';
import { lancerChromium, type Navigateur } from '../support/navigateur';
import { servirDist, type Serveur } from '../support/serveurs';
import { jetonDeTest, json, simulerApi } from '../support/apiSimulee';

const COMPTE = { id: 'c1', identifiant: 'caisse2', nom_complet: 'Awa Nkounkou', role: 'operateur', actif: true };
// A session whose keys the simulated main device knows.
const JETON = jetonDeTest('bb');

/** Opens the page with a session token already in the tab; `snapshot` answers the copy requests. */
async function ouvrir(navigateur: Navigateur, serveur: Serveur, snapshot: { statut: number; corps: unknown }): Promise<{ page: Page; appels: string[] }> {
  const page = await navigateur.contexte.newPage();
  const appels: string[] = [];
  await page.addInitScript((t) => sessionStorage.setItem('talmeo-wifi-secondary-token', t), JETON);
  await simulerApi(page, (r) => {
    appels.push(`${r.methode} ${r.chemin}`);
    if (r.chemin === '/api/wifi/info') return json(200, { ok: true, mode_principal: true, structure_nom: 'Pharmacie du Plateau', revision: 1 });
    if (r.chemin === '/api/wifi/snapshot') return json(snapshot.statut, snapshot.corps);
    return json(200, { ok: true });
  });
  // A static server adds no marker to the page: the invitation link's query makes it a collaborator page.
  await page.goto(`http://talmeo.lan:${serveur.port}/?invite=042917`);
  return { page, appels };
}

describe('fin de session d’un appareil collaborateur', () => {
  let serveur: Serveur;
  let navigateur: Navigateur;
  beforeAll(async () => {
    serveur = await servirDist();
    navigateur = await lancerChromium({ args: ['--host-resolver-rules=MAP talmeo.lan 127.0.0.1'], viewport: { width: 360, height: 740 } });
  });
  afterAll(async () => {
    await navigateur?.fermer();
    await serveur?.fermer();
  });

  it('a stored token refused at start-up is erased and its reason shown on the join screen', async () => {
    const { page, appels } = await ouvrir(navigateur, serveur, {
      statut: 401,
      corps: { ok: false, erreur: 'Session expirée (durée maximale de 24 heures atteinte).' },
    });
    await page.getByRole('heading', { name: "Rejoindre l'équipe" }).waitFor();
    await page.getByRole('alert').filter({ hasText: 'Session expirée (durée maximale de 24 heures atteinte).' }).waitFor();
    expect(await page.evaluate("sessionStorage.getItem('talmeo-wifi-secondary-token')")).toBeNull();
    expect(appels).toEqual(['GET /api/wifi/info', 'GET /api/wifi/snapshot']);
    // Nothing of the phone's own database was opened for real data.
    expect(await page.evaluate('indexedDB.databases().then((l) => l.map((d) => d.name))')).toEqual([]);
    await page.close();
  });

  it('five minutes without a key or pointer press end the session with its message', async () => {
    const { page: p, appels } = await ouvrir(navigateur, serveur, {
      statut: 200,
      corps: { ok: true, revision: 1, compte: COMPTE, structure: { nomOrganisme: 'Pharmacie du Plateau' }, tables: {} },
    });
    await p.clock.install();
    await p.reload();
    await p.getByRole('heading', { name: /^Tableau de bord — Pharmacie du Plateau/ }).waitFor(TRAVAIL);
    expect(await p.getByTestId('banniere-collaborateur').textContent()).toBe('Connecté au Wi-Fi équipe · Awa Nkounkou (Opérateur)');
    // Four minutes and a half: still signed in.
    await p.clock.fastForward('04:30');
    expect(await p.getByTestId('banniere-collaborateur').count()).toBe(1);
    await p.clock.fastForward('00:45');
    await p.getByRole('alert').filter({ hasText: "Session Wi-Fi expirée après 5 minutes d'inactivité." }).waitFor();
    expect(appels).toContain('POST /api/wifi/logout');
    expect(await p.evaluate("sessionStorage.getItem('talmeo-wifi-secondary-token')")).toBeNull();
    await p.close();
  });

  it('five minutes in the background end the session on return with its own message', async () => {
    const { page: p } = await ouvrir(navigateur, serveur, {
      statut: 200,
      corps: { ok: true, revision: 1, compte: COMPTE, structure: { nomOrganisme: 'Pharmacie du Plateau' }, tables: {} },
    });
    await p.clock.install();
    await p.reload();
    await p.getByRole('heading', { name: /^Tableau de bord — Pharmacie du Plateau/ }).waitFor(TRAVAIL);
    const visibilite = (etat: string) =>
      p.evaluate((e) => {
        Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => e });
        document.dispatchEvent(new Event('visibilitychange'));
      }, etat);
    await visibilite('hidden');
    await p.clock.fastForward('05:01');
    await visibilite('visible');
    await p.getByRole('alert').filter({ hasText: "Session Wi-Fi fermée après 5 minutes d'inactivité." }).waitFor();
    await p.close();
  });
});
