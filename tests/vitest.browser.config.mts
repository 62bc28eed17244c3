import { defineConfig } from 'vitest/config';

// Tests of the interface in Debian's Chromium, driven by playwright-core.
export default defineConfig({
  test: {
    include: ['browser/**/*.test.ts'],
    environment: 'node',
    testTimeout: 90_000,
    hookTimeout: 60_000,
    fileParallelism: false,
  },
});
