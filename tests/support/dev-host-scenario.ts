import path from 'node:path';
import { afterEach, beforeAll, expect } from 'vitest';

import { startDevServer } from './dev-server';
import type { Json } from './json';
import { startInKeyringSession } from './keyring';
import { testBin, toolBin } from './paths';
import { geminiStandinForFile } from './gemini-standin';
import { scenarioPageRoutes } from './scenario-page';
import { buildTestInterface, folderRoutes } from './test-pages';

// One run of the development host on a built interface (`dist`), with the
// scenario `body` (see scenario-page.ts) injected into its page, a private
// keyring and `home` as the user's home; answers what the page posted to
// "/report". The host must then end cleanly on SIGTERM. What is left to
// stop goes into `cleanups`; `extraRoutes` answers more paths for the page;
// `ending` "kill" ends the host with SIGKILL instead, as a crash would.
export async function runScenarioInDevHost(
  dist: string,
  home: string,
  body: string,
  cleanups: (() => unknown)[],
  extraRoutes: ReturnType<typeof folderRoutes> = {},
  ending: 'terminate' | 'kill' = 'terminate',
): Promise<Json> {
  const scripted = scenarioPageRoutes(dist, body);
  const routes = { ...scripted.routes, ...extraRoutes };
  const server = await startDevServer(scripted.page, routes);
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
    } catch {
      // it has already ended
    }
    await app.exited;
  });
  // an app that ends before its page reports would otherwise leave the test
  // waiting for its time-out
  const report = await Promise.race([
    server.reports,
    app.exited.then(({ code, signal }) => {
      throw new Error(
        `the app ended before its page reported (code ${code}, signal ${signal}); its last lines:\n${app.lines.slice(-40).join('\n')}`,
      );
    }),
  ]);
  if (ending === 'kill') {
    process.kill(pid, 'SIGKILL');
    await app.exited;
  } else {
    process.kill(pid, 'SIGTERM');
    expect(await app.exited).toEqual({ code: 0, signal: null });
  }
  await server.close();
  return report;
}

// A file of scenarios against the Gemini stand-in: the stand-in, a test
// build of the interface pointed at it, and `runApp(home, body)`. What a
// test leaves in `cleanups` is stopped after it.
export function devHostScenariosForFile() {
  const holder = geminiStandinForFile();
  const cleanups: (() => unknown)[] = [];
  let interfaceDir = '';
  beforeAll(async () => {
    interfaceDir = await buildTestInterface(holder.standin.url);
  }, 120_000);
  afterEach(async () => {
    while (cleanups.length) await cleanups.pop()!();
  });
  return {
    get standin() {
      return holder.standin;
    },
    cleanups,
    runApp: (home: string, body: string, ending?: 'terminate' | 'kill') =>
      runScenarioInDevHost(interfaceDir, home, body, cleanups, {}, ending),
  };
}
