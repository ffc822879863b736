/**
 * A page opened over plain HTTP on a LAN name is not a secure context: no
 * crypto.subtle. The first run and the sign-in must still give the very same
 * PBKDF2 digests (computed in a Worker).
 */
import { pbkdf2Sync } from 'node:crypto';
import { describe, expect, it } from 'vitest';
import { TRAVAIL } from '../support/delais';
import { servirDist } from '../support/serveurs';
import { serveurEtChromium } from '../support/suite';
import { NOM_BASE, PIN_PROPRIETAIRE, premierDemarrage, seConnecter, verrouiller } from './outils';

describe('empreintes hors contexte sécurisé', () => {
  const suite = serveurEtChromium({ serveur: servirDist, chromium: { args: ['--host-resolver-rules=MAP talmeo.lan 127.0.0.1'] } });

  it('creates the owner and signs in with script PBKDF2 giving the WebCrypto digest', async () => {
    const page = await suite.navigateur.contexte.newPage();
    const travailleurs: string[] = [];
    page.on('worker', (w) => travailleurs.push(w.url()));
    const url = `http://talmeo.lan:${suite.serveur.port}/`;
    await page.goto(url);
    expect(await page.evaluate(() => ({ securise: isSecureContext, subtle: Boolean(globalThis.crypto?.subtle) }))).toEqual({
      securise: false,
      subtle: false,
    });
    await premierDemarrage(page, url);
    const compte = await page.evaluate(async (nom) => {
      const db = await new Promise<IDBDatabase>((ok) => {
        const r = indexedDB.open(nom);
        r.onsuccess = () => ok(r.result);
      });
      const tous = await new Promise<{ sel_hex: string; pin_hash_hex: string }[]>((ok) => {
        const r = db.transaction('comptes').objectStore('comptes').getAll();
        r.onsuccess = () => ok(r.result);
      });
      db.close();
      return tous[0];
    }, NOM_BASE);
    const attendu = pbkdf2Sync(PIN_PROPRIETAIRE, Buffer.from(compte.sel_hex, 'hex'), 600_000, 32, 'sha256').toString('hex');
    expect(compte.pin_hash_hex).toBe(attendu);
    expect(travailleurs.some((u) => u.includes('hachage.worker'))).toBe(true);

    await verrouiller(page);
    await seConnecter(page, 'proprietaire', '999999');
    // PBKDF2 in a worker, without WebCrypto: the slowest hashing there is
    await page.getByText('Code PIN incorrect. Veuillez réessayer.').waitFor(TRAVAIL);
    // The interface stays responsive and says what it is doing while the Worker hashes.
    await seConnecter(page, 'proprietaire', PIN_PROPRIETAIRE);
    await page.getByRole('button', { name: 'Vérification...' }).waitFor();
    await page.getByText('Vérification sécurisée…').waitFor();
    await page.getByRole('heading', { name: /^Tableau de bord — / }).waitFor(TRAVAIL);
  });
});
