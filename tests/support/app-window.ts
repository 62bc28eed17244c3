import { existsSync, readFileSync, writeFileSync } from 'node:fs';
import type { IncomingMessage, ServerResponse } from 'node:http';
import path from 'node:path';

import { startDevServer } from './dev-server';
import type { Json } from './json';
import { repoRoot, testBin, toolBin } from './paths';
import { start, tempDir } from './process';
import { scenarioPageRoutes } from './scenario-page';

type Route = (request: IncomingMessage, response: ServerResponse) => void;

export interface AppWindow {
  home: string;
  // the stand-in's folder of produced files and previews
  standinData: string;
  // what the stand-in recorded, one object per line
  records: () => Json[];
  // the first report the page posts; fails with what stopped its script
  reports: Promise<Json>;
  app: ReturnType<typeof start>;
}

// The real window of the development build with the built interface and a
// scenario `body` of the test in its page (see scenario-page.ts), the host
// starting the stand-in backend (with the scenario's keys, if given).
// Everything it starts is ended by the cleanups, in reverse order.
export async function openAppWindow(
  body: string,
  routes: Record<string, Route>,
  cleanups: (() => unknown)[],
  scenarioKeys: object = {},
): Promise<AppWindow> {
  const home = tempDir();
  cleanups.push(home.remove);
  const record = path.join(home.dir, 'record.jsonl');
  const records = () =>
    existsSync(record)
      ? readFileSync(record, 'utf8')
          .trimEnd()
          .split('\n')
          .filter(Boolean)
          .map((line) => JSON.parse(line))
      : [];
  const scenario = path.join(home.dir, 'scenario.json');
  // The page of the development build comes from 127.0.0.1:1420.
  writeFileSync(scenario, JSON.stringify({ ...scenarioKeys, allow_origins: ['http://127.0.0.1:1420'] }));
  cleanups.push(() => {
    for (const entry of records())
      if (entry.kind === 'start')
        try {
          process.kill(entry.pid, 'SIGKILL');
        } catch {
          // it has already gone
        }
  });

  const scripted = scenarioPageRoutes(path.join(repoRoot, 'ui', 'dist'), body);
  const server = await startDevServer(scripted.page, { ...scripted.routes, ...routes });
  cleanups.push(server.close);

  const standinData = path.join(home.dir, 'standin-data');
  const app = start(testBin('morvane-dev'), [], {
    env: {
      ...process.env,
      HOME: home.dir,
      XDG_DATA_HOME: path.join(home.dir, 'data'),
      DBUS_SESSION_BUS_ADDRESS: 'unix:path=/nonexistent/bus',
      MORVANE_BACKEND_BIN: toolBin('morvane-backend'),
      STANDIN_RECORD: record,
      STANDIN_SCENARIO: scenario,
      STANDIN_DATA_DIR: standinData,
    },
  });
  cleanups.push(() => app.child.kill('SIGKILL'));
  // a page that stopped ends its test at once, saying where
  const reports = server.reports.then((report) => {
    if (report.crashed) throw new Error(`the page's script stopped: ${report.crashed}`);
    return report;
  });
  return { home: home.dir, standinData, records, reports, app };
}
