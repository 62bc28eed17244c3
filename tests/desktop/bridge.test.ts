import { afterAll, beforeAll, describe, expect, test } from 'vitest';

import { startDevServer } from '../support/dev-server';
import { testBin } from '../support/paths';
import { start, tempDir, type Spawned } from '../support/process';
import { buildTestPages, folderRoutes } from '../support/test-pages';

// The interface's bridge module in the real window, over the host's
// version, its permission table and its event delivery.
describe('the interface’s bridge module in the real window', () => {
  const home = tempDir();
  let host: Spawned;
  let server: Awaited<ReturnType<typeof startDevServer>>;
  let report: Record<string, any>;

  beforeAll(async () => {
    server = await startDevServer('', folderRoutes(await buildTestPages()));
    host = start(testBin('morvane-bridge-probe-host'), ['http://127.0.0.1:1420/probe.html?scenario=bridge'], {
      env: { ...process.env, HOME: home.dir, XDG_DATA_HOME: `${home.dir}/data` },
    });
    report = await server.reports;
    // Port 1420 is shared by the machine's test runs: the server may wait for it.
  }, 180_000);

  afterAll(async () => {
    host?.child.kill('SIGKILL');
    await server?.close();
    home.remove();
  });

  test('getVersion answers the application version', () => {
    expect(report.inside).toBe(true);
    expect(report.version).toEqual({ ok: true, value: '1.0.3-beta.15' });
  });

  test('a host rejection reaches the promise as the plain message', () => {
    expect(report.rejected).toEqual({ ok: false, error: 'Command no_such_command not found', type: 'string' });
  });

  test('an event payload arrives unchanged, and nothing arrives after unlisten', () => {
    expect(report.received).toEqual([{ event: 'probe-event', payload: { text: 'a"b\'c\n</script>\u2028ção', n: 1 } }]);
  });
});
