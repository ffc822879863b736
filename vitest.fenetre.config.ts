import { defineConfig } from 'vitest/config';

// The real desktop window under Xvfb, driven through WebKit's WebDriver.
export default defineConfig({
  test: {
    include: ['e2e/fenetre/**/*.fenetre.ts', 'bench/**/*.bench.fenetre.ts'],
    exclude: ['**/node_modules/**', ...(process.env.TALMEO_BENCH ? [] : ['bench/**'])],
    environment: 'node',
    testTimeout: 180000,
    hookTimeout: 180000,
    fileParallelism: false,
    // Browser timing on a loaded two-core machine: one retry before a failure counts.
    retry: 1,
  },
});
