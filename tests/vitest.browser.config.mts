import { defineConfig } from 'vitest/config';

// Tests of the interface in Debian's Chromium, driven by playwright-core.
export default defineConfig({
  test: {
    include: ['browser/**/*.test.ts'],
    environment: 'node',
    testTimeout: 90_000,
    hookTimeout: 60_000,
    // A poll of the page gives up after real time, of which a small, busy
    // machine needs far more than the default 1 s.
    expect: { poll: { timeout: 15_000 } },
    fileParallelism: false,
  },
});
