import { describe, expect, test } from 'vitest';

import { probeInRealWindow } from '../support/probe-host';

// The interface's bridge module in the real window, over the host's
// version, its permission table and its event delivery.
describe('the interface’s bridge module in the real window', () => {
  const run = probeInRealWindow('bridge');

  test('getVersion answers the application version', () => {
    expect(run.report.inside).toBe(true);
    expect(run.report.version).toEqual({ ok: true, value: '1.0.3-beta.15' });
  });

  test('a host rejection reaches the promise as the plain message', () => {
    expect(run.report.rejected).toEqual({ ok: false, error: 'Command no_such_command not found', type: 'string' });
  });

  test('an event payload arrives unchanged, and nothing arrives after unlisten', () => {
    expect(run.report.received).toEqual([
      { event: 'probe-event', payload: { text: 'a"b\'c\n</script>\u2028ção', n: 1 } },
    ]);
  });
});
