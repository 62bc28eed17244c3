import type { IncomingMessage, ServerResponse } from 'node:http';
import { afterAll, beforeAll } from 'vitest';

import { startDevServer } from './dev-server';
import type { Json } from './json';
import { testBin } from './paths';
import { start, tempDir, type Spawned } from './process';
import { buildTestPages, folderRoutes } from './test-pages';

type Route = (request: IncomingMessage, response: ServerResponse) => void;

// The probe page's `scenario` run by the probe host in a real window, for the
// tests of one describe block: `run.report` holds what the page posted.
// `routes` adds files that the page may fetch.
export function probeInRealWindow(
  scenario: string,
  env: Record<string, string> = {},
  routes: () => Record<string, Route> = () => ({}),
): { report: Record<string, Json> } {
  const run = { report: {} as Record<string, Json> };
  const home = tempDir();
  let host: Spawned | undefined;
  let server: Awaited<ReturnType<typeof startDevServer>> | undefined;

  // Port 1420 is shared by the machine's test runs: the server may wait for it.
  beforeAll(async () => {
    server = await startDevServer('', { ...folderRoutes(await buildTestPages()), ...routes() });
    host = start(testBin('morvane-bridge-probe-host'), [`http://127.0.0.1:1420/probe.html?scenario=${scenario}`], {
      env: { ...process.env, HOME: home.dir, XDG_DATA_HOME: `${home.dir}/data`, ...env },
    });
    run.report = await server.reports;
  }, 180_000);

  afterAll(async () => {
    host?.child.kill('SIGKILL');
    await server?.close();
    home.remove();
  });
  return run;
}
