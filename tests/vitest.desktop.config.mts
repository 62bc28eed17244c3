import { defineConfig } from 'vitest/config';

// Tests of the real window; they need a display (run under scripts/in-virtual-display.sh).
export default defineConfig({
  test: {
    include: ['desktop/**/*.test.ts'],
    environment: 'node',
    testTimeout: 90_000,
    hookTimeout: 60_000,
    // A poll of the page gives up after real time, of which a small, busy
    // machine needs far more than the default 1 s.
    expect: { poll: { timeout: 15_000 } },
    fileParallelism: false,
    // No test reaches the session bus of whoever runs it, and none makes
    // the toolkit start one for the display that outlives the test: a test
    // that needs a bus starts a private one.
    env: { DBUS_SESSION_BUS_ADDRESS: 'unix:path=/nonexistent/bus', NO_AT_BRIDGE: '1' },
  },
});
