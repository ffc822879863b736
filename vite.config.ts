import { defineConfig, type Plugin } from 'vite';
import react from '@vitejs/plugin-react';
import { cpSync, existsSync } from 'node:fs';
import { resolve } from 'node:path';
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
  plugins: [react(), fichiersStatiques()],
  css: { postcss: { plugins: [largeursNommees] } },
  build: {
    outDir: sortie,
    emptyOutDir: true,
    assetsDir: 'assets',
    chunkSizeWarningLimit: 2500,
    modulePreload: { polyfill: false },
  },
  server: { host: '127.0.0.1' },
  preview: { host: '127.0.0.1', allowedHosts: ['talmeo.lan'] },
});
