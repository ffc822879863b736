import { defineConfig } from 'vitest/config';

// End-to-end suites in real Chromium. One file at a time: the machine has two cores.
// No retry: a wait on real work carries its own deadline (e2e/support/delais.ts).
// Screenshot suites (captures*.e2e.ts) only write PNGs for review: they run with TALMEO_CAPTURES=1.
export default defineConfig({
  test: {
    include: ['e2e/**/*.e2e.ts', 'bench/**/*.bench.e2e.ts'],
    exclude: [
      '**/node_modules/**',
      ...(process.env.TALMEO_BENCH ? [] : ['bench/**']),
      ...(process.env.TALMEO_CAPTURES ? [] : ['e2e/**/captures*.e2e.ts']),
    ],
    environment: 'node',
    testTimeout: 120000,
    hookTimeout: 120000,
    fileParallelism: false,
    // Every poll here waits on a real browser: a busy machine needs more than the default second.
    expect: { poll: { timeout: 30000 } },
  },
});
