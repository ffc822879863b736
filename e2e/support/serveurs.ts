/** Local servers for end-to-end tests, always on 127.0.0.1 and a port chosen by the system. */
import { createServer as creerServeurHttp, type Server } from 'node:http';
import { readFile, stat } from 'node:fs/promises';
import { extname, join, normalize, resolve } from 'node:path';
import type { AddressInfo } from 'node:net';

export const RACINE_PROJET = resolve(import.meta.dirname, '..', '..');
export const DOSSIER_DIST = join(RACINE_PROJET, 'dist');

const TYPES: Record<string, string> = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.svg': 'image/svg+xml',
  '.png': 'image/png',
  '.json': 'application/json',
  '.ttf': 'font/ttf',
  '.woff2': 'font/woff2',
};

export interface Serveur {
  url: string;
  port: number;
  fermer(): Promise<void>;
}

function ecouter(serveur: Server): Promise<number> {
  return new Promise((ok, ko) => {
    serveur.once('error', ko);
    serveur.listen(0, '127.0.0.1', () => ok((serveur.address() as AddressInfo).port));
  });
}

/** Serves the built front end (dist/) as plain static files. */
export async function servirDist(dossier = DOSSIER_DIST): Promise<Serveur> {
  const serveur = creerServeurHttp(async (req, res) => {
    try {
      const chemin = decodeURIComponent(new URL(req.url ?? '/', 'http://x').pathname);
      const relatif = normalize(chemin === '/' ? '/index.html' : chemin).replace(/^([/\\])+/, '');
      if (relatif.startsWith('..')) throw new Error('interdit');
      const fichier = join(dossier, relatif);
      if (!(await stat(fichier)).isFile()) throw new Error('absent');
      res.writeHead(200, { 'Content-Type': TYPES[extname(fichier)] ?? 'application/octet-stream' });
      res.end(await readFile(fichier));
    } catch {
      res.writeHead(404, { 'Content-Type': 'text/plain; charset=utf-8' });
      res.end('Introuvable');
    }
  });
  const port = await ecouter(serveur);
  return {
    url: `http://127.0.0.1:${port}/`,
    port,
    fermer: () => new Promise((ok) => serveur.close(() => ok())),
  };
}

/**
 * A Vite development server over web/: a page can `await import('/engine/…ts')` and run the
 * real modules against the browser's own IndexedDB.
 */
export async function demarrerServeurDev(): Promise<Serveur> {
  const { createServer } = await import('vite');
  const serveur = await createServer({
    configFile: join(RACINE_PROJET, 'vite.config.ts'),
    logLevel: 'error',
    server: { host: '127.0.0.1', port: 0, strictPort: false, hmr: false, allowedHosts: ['talmeo.lan'] },
  });
  await serveur.listen();
  const adresse = serveur.httpServer?.address() as AddressInfo;
  return {
    url: `http://127.0.0.1:${adresse.port}/`,
    port: adresse.port,
    fermer: () => serveur.close(),
  };
}
