import { defineConfig } from 'vitest/config';

// End-to-end runs share one machine with a real back end and a real browser: one file at a time,
// with time for the program to start and the browser to launch.
export default defineConfig({
  test: {
    environment: 'node',
    include: ['e2e/**/*.test.ts'],
    fileParallelism: false,
    testTimeout: 60_000,
    hookTimeout: 120_000,
  },
});
