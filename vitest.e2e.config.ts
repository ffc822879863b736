import { defineConfig } from 'vitest/config';

// End-to-end suites in real Chromium. One file at a time: the machine has two cores.
export default defineConfig({
  test: {
    include: ['e2e/**/*.e2e.ts', 'bench/**/*.bench.e2e.ts'],
    exclude: ['**/node_modules/**', ...(process.env.TALMEO_BENCH ? [] : ['bench/**'])],
    environment: 'node',
    testTimeout: 120000,
    hookTimeout: 120000,
    fileParallelism: false,
    // Browser timing on a loaded two-core machine: one retry before a failure counts.
    retry: 1,
  },
});
