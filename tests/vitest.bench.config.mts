import { defineConfig } from 'vitest/config';

// Benchmarks of the interface: they print what they measure and never fail
// on a figure. Not part of ./test.sh.
export default defineConfig({
  test: {
    include: ['benchmarks/**/*.bench.ts'],
    environment: 'node',
    testTimeout: 10_800_000,
    hookTimeout: 120_000,
    fileParallelism: false,
  },
});
