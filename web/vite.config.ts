import react from '@vitejs/plugin-react';
import { defineConfig } from 'vitest/config';

export default defineConfig({
  plugins: [react()],
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    // Fonts stay files of their own, never inlined as data addresses: the page's content-security policy
    // takes fonts from its own origin only, and each face is fetched only when a text needs it.
    assetsInlineLimit: (file) => (/\.woff2?$/.test(file) ? false : undefined),
  },
  test: {
    environment: 'jsdom',
    include: ['src/**/*.test.{ts,tsx}'],
    restoreMocks: true,
    // The files of a worker share one environment and one module graph instead of a new jsdom and a new
    // import of every module per file, which was most of the run's time; the setup file puts back the
    // state a file could leave behind for the next.
    isolate: false,
    setupFiles: ['src/test/setup.ts'],
    // Some tests render a whole view in jsdom and click through it; on a busy two-core CI machine
    // they take several seconds, so the default 5 s limit would report the machine's load, not a fault.
    testTimeout: 20_000,
  },
});
