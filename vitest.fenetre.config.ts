import { defineConfig } from 'vitest/config';

// The real desktop window under Xvfb, driven through WebKit's WebDriver.
// No retry: every wait on the window carries its own deadline.
export default defineConfig({
  test: {
    include: ['e2e/fenetre/**/*.fenetre.ts', 'bench/**/*.bench.fenetre.ts'],
    exclude: ['**/node_modules/**', ...(process.env.TALMEO_BENCH ? [] : ['bench/**'])],
    environment: 'node',
    testTimeout: 180000,
    hookTimeout: 180000,
    fileParallelism: false,
    expect: { poll: { timeout: 60000 } },
  },
});
