import { defineConfig, type Plugin } from 'vite';
import react from '@vitejs/plugin-react';
import { cpSync, existsSync, readdirSync, readFileSync, statSync, writeFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { constants, gzipSync } from 'node:zlib';
import { remplacerRequeteMedia } from './web/ui/navigation/largeurs';

const racine = resolve(import.meta.dirname, 'web');
const sortie = resolve(import.meta.dirname, 'dist');

/** Copies the static folders (icons, logos, favicon) next to the built page. */
function fichiersStatiques(): Plugin {
  return {
    name: 'talmeo-fichiers-statiques',
    apply: 'build',
    writeBundle() {
      for (const nom of ['icones', 'medias', 'favicon.svg']) {
        const source = resolve(racine, nom);
        if (existsSync(source)) cpSync(source, resolve(sortie, nom), { recursive: true });
      }
    },
  };
}

/** Text files worth compressing: the phones download them over the pharmacy's Wi-Fi. */
const COMPRESSIBLES = /\.(js|mjs|css|svg|json)$/;

/**
 * Stores a gzip copy ("<name>.gz") of every text file of the build beside it, compressed
 * once at the highest level: the sharing server sends it to the phones that accept gzip.
 */
function copiesCompressees(): Plugin {
  let dossierSortie = sortie;
  return {
    name: 'talmeo-copies-compressees',
    apply: 'build',
    configResolved(config) {
      dossierSortie = resolve(config.root, config.build.outDir);
    },
    closeBundle() {
      const parcourir = (dossier: string) => {
        for (const nom of readdirSync(dossier)) {
          const chemin = join(dossier, nom);
          if (statSync(chemin).isDirectory()) parcourir(chemin);
          else if (COMPRESSIBLES.test(nom) && statSync(chemin).size > 1024) {
            writeFileSync(`${chemin}.gz`, gzipSync(readFileSync(chemin), { level: constants.Z_BEST_COMPRESSION }));
          }
        }
      };
      if (existsSync(dossierSortie)) parcourir(dossierSortie);
    },
  };
}

/**
 * The style sheets' named media queries (`@media (--telephone)`), from the one
 * table of widths: a PostCSS step, so that it runs after the sheets' @import
 * are inlined, in the build and in the development server alike.
 */
const largeursNommees = {
  postcssPlugin: 'talmeo-largeurs-nommees',
  AtRule: {
    media(regle: { params: string }) {
      regle.params = remplacerRequeteMedia(regle.params);
    },
  },
};

export default defineConfig({
  root: racine,
  base: './',
  publicDir: false,
  plugins: [react(), fichiersStatiques(), copiesCompressees()],
  css: { postcss: { plugins: [largeursNommees] } },
  build: {
    outDir: sortie,
    emptyOutDir: true,
    assetsDir: 'assets',
    chunkSizeWarningLimit: 2500,
    modulePreload: { polyfill: false },
    rollupOptions: {
      // Our own modules do nothing when imported but declare (style sheets aside): what a
      // chunk does not use of a module it imports is left out of it.
      treeshake: { moduleSideEffects: (id: string) => !id.startsWith(racine) || id.endsWith('.css') },
    },
  },
  // The development server prepares the packages written for CommonJS once, at its start,
  // and never looks for more: one found later, while a lazily loaded screen is imported,
  // would make it prepare them again and break the pages already loading (two copies of
  // React). The other packages are modules the browser reads as they are.
  optimizeDeps: {
    noDiscovery: true,
    include: ['react', 'react-dom', 'react-dom/client', 'react/jsx-runtime', 'react/jsx-dev-runtime', 'idb', '@tanstack/react-virtual', 'pdfmake/build/pdfmake', 'pdfmake/build/vfs_fonts'],
  },
  server: { host: '127.0.0.1' },
  preview: { host: '127.0.0.1', allowedHosts: ['talmeo.lan'] },
});
