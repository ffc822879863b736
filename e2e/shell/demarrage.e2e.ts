/** Start-up in real Chromium: a database the application cannot open, and the account preselected at sign-in. */
import { describe, expect, it } from 'vitest';
import { servirDist } from '../support/serveurs';
import { serveurEtChromium } from '../support/suite';
import { NOM_BASE, premierDemarrage, surveillerErreurs } from './outils';

describe('démarrage du poste principal', () => {
  const suite = serveurEtChromium({ serveur: servirDist, chromiumParTest: true });

  it('a database from a newer version shows a French explanation and "Réessayer" starts again', async () => {
    const page = await suite.navigateur.contexte.newPage();
    await page.goto(suite.serveur.url);
    await page.getByLabel('Identifiant du Propriétaire *').waitFor();
    // A newer version of the application raised the database's version.
    await page.evaluate(
      (nom) =>
        new Promise<void>((ok, ko) => {
          const r = indexedDB.open(nom, 5);
          r.onsuccess = () => {
            r.result.close();
            ok();
          };
          r.onerror = () => ko(r.error);
        }),
      NOM_BASE,
    );
    await page.reload();
    const alerte = page.getByRole('alert');
    await alerte.getByRole('heading', { name: "Base de données plus récente que l'application" }).waitFor();
    const texte = (await alerte.textContent()) ?? '';
    expect(texte).toContain('a été créée par une version plus récente de TALMEO Verolan');
    expect(texte).toContain('restaurez votre dernière sauvegarde chiffrée');
    expect(texte).toContain('Détail technique : VersionError');

    // Once the cause is gone, "Réessayer" runs the start-up again, without a reload.
    const erreurs = surveillerErreurs(page);
    await page.evaluate(
      (nom) =>
        new Promise<void>((ok, ko) => {
          const r = indexedDB.deleteDatabase(nom);
          r.onsuccess = () => ok();
          r.onerror = () => ko(r.error);
        }),
      NOM_BASE,
    );
    await page.getByRole('button', { name: 'Réessayer' }).click();
    await page.getByLabel('Identifiant du Propriétaire *').waitFor();
    expect(erreurs).toEqual([]);
  });

  it('the sign-in screen preselects the first active account, not a revoked one stored first', async () => {
    const page = await suite.navigateur.contexte.newPage();
    await premierDemarrage(page, suite.serveur.url);
    // The smallest possible id: first in storage order.
    await page.evaluate(async (nom) => {
      const db = await new Promise<IDBDatabase>((ok, ko) => {
        const r = indexedDB.open(nom);
        r.onsuccess = () => ok(r.result);
        r.onerror = () => ko(r.error);
      });
      const tx = db.transaction('comptes', 'readwrite');
      tx.objectStore('comptes').put({
        id: '00000000-0000-4000-8000-000000000000',
        identifiant: 'ancien',
        nom_affiche: 'ancien',
        nom_complet: 'Ancien Employé',
        role: 'operateur',
        sel_hex: '00'.repeat(16),
        pin_hash_hex: '00'.repeat(32),
        actif: false,
        cree_le: new Date().toISOString(),
      });
      await new Promise((ok, ko) => {
        tx.oncomplete = ok;
        tx.onerror = () => ko(tx.error);
      });
      db.close();
    }, NOM_BASE);
    // A new browser session starts on the sign-in screen.
    const autre = await suite.navigateur.contexte.newPage();
    await autre.goto(suite.serveur.url);
    await autre.getByText('Saisissez votre code PIN à 6 chiffres pour accéder à vos données locales.').waitFor();
    expect(await autre.getByLabel('Compte *').inputValue()).toBe('Proprietaire');
  });
});
