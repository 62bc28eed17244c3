import { defineConfig } from 'vitest/config';

// Tests of the real window; they need a display (run under xvfb-run).
export default defineConfig({
  test: {
    include: ['desktop/**/*.test.ts'],
    environment: 'node',
    testTimeout: 90_000,
    hookTimeout: 60_000,
    fileParallelism: false,
  },
});
