import { defineConfig } from 'vitest/config';

// End-to-end suites in real Chromium. One file at a time by default (TALMEO_E2E_FICHIERS=2 for two:
// two suites' development servers optimising the same dependencies at once on a fresh clone
// made one page fail to load a module; with the background builds two files saved no time):
// a suite spends much of its time waiting on its browser (a render, IndexedDB, a worker), time
// the other suite's browser uses; every suite has its own browsers, profiles and servers on
// system-chosen ports. No retry: a wait on real work carries its own deadline, sized for a
// busy machine (e2e/support/delais.ts).
// Screenshot suites (captures*.e2e.ts) only write PNGs for review: they run with TALMEO_CAPTURES=1.
// Benchmarks always run alone: a figure taken beside another suite means nothing.
const fichiers = process.env.TALMEO_BENCH ? 1 : Math.max(1, Number(process.env.TALMEO_E2E_FICHIERS ?? 1) || 1);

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
    fileParallelism: fichiers > 1,
    maxWorkers: fichiers,
    // Every poll here waits on a real browser: a busy machine needs more than the default second.
    expect: { poll: { timeout: 30000 } },
  },
});
