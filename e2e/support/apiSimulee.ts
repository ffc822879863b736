/**
 * The main device's API played by a test for a phone page in Chromium, speaking the sealed
 * channel as the host does: the page's requests reach `repondre` opened (route and body), and
 * its JSON answers go back sealed. Built on the unit tests' scripted server.
 */
import type { Page } from 'playwright-core';
import { fetchScripte, type OptionsServeur, type RequeteRecue, type Reponse } from '../../web/collaboration/serveurDeTest';

export { jetonDeTest, json } from '../../web/collaboration/serveurDeTest';
export type { RequeteRecue, Reponse };

/** Routes the page's "/api/wifi/" requests to `repondre`; answers the list of requests received. */
export async function simulerApi(
  page: Page,
  repondre: (r: RequeteRecue) => Reponse | Promise<Reponse>,
  options: OptionsServeur = {},
): Promise<RequeteRecue[]> {
  const { fetch, requetes } = fetchScripte(repondre, options);
  await page.route('**/api/wifi/**', async (route) => {
    const requete = route.request();
    const chemin = new URL(requete.url()).pathname;
    const octets = requete.postDataBuffer();
    const corps = octets ? (chemin === '/api/wifi/canal' ? new Uint8Array(octets) : octets.toString('utf8')) : undefined;
    let reponse: Response;
    try {
      reponse = await fetch(requete.url(), { method: requete.method(), headers: requete.headers(), body: corps as BodyInit | undefined });
    } catch {
      return route.abort('internetdisconnected');
    }
    const entetes: Record<string, string> = {};
    reponse.headers.forEach((v, k) => (entetes[k] = v));
    await route.fulfill({ status: reponse.status, headers: entetes, body: Buffer.from(await reponse.arrayBuffer()) });
  });
  return requetes;
}
