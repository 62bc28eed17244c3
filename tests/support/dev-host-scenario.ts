import { readFileSync } from 'node:fs';
import path from 'node:path';
import { expect } from 'vitest';

import { startDevServer } from './dev-server';
import { startInKeyringSession } from './keyring';
import { testBin, toolBin } from './paths';
import { folderRoutes } from './test-pages';

// One run of the development host on a built interface (`dist`), with
// `scenario` injected into its page, a private keyring and `home` as the
// user's home; answers what the page posted to "/report". The host must
// then end cleanly on SIGTERM. What is left to stop goes into `cleanups`.
export async function runScenarioInDevHost(dist: string, home: string, scenario: string, cleanups: (() => unknown)[]): Promise<any> {
  const page = readFileSync(path.join(dist, 'index.html'), 'utf8').replace('</body>', '<script src="/scenario.js"></script></body>');
  const routes = folderRoutes(dist);
  for (const file of ['/', '/index.html']) routes[file] = (_, response) => response.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' }).end(page);
  routes['/scenario.js'] = (_, response) => response.writeHead(200, { 'Content-Type': 'text/javascript' }).end(scenario);
  const server = await startDevServer(page, routes);
  cleanups.push(server.close);

  const app = startInKeyringSession(testBin('morvane-dev'), [], {
    ...process.env,
    HOME: home,
    XDG_DATA_HOME: path.join(home, 'data'),
    MORVANE_BACKEND_BIN: toolBin('morvane-backend'),
    STANDIN_RECORD: path.join(home, 'record.jsonl'),
  });
  const pid = await app.pid;
  cleanups.push(async () => {
    try {
      process.kill(pid, 'SIGKILL');
    } catch {}
    await app.exited;
  });
  const report = await server.reports;
  process.kill(pid, 'SIGTERM');
  expect(await app.exited).toEqual({ code: 0, signal: null });
  await server.close();
  return report;
}
