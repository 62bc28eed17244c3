import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { afterEach, beforeAll, expect } from 'vitest';

import { startDevServer } from './dev-server';
import type { Json } from './json';
import { startInKeyringSession } from './keyring';
import { waitForWindow } from './native-dialogs';
import { testBin, toolBin } from './paths';
import { geminiStandinForFile } from './gemini-standin';
import { buildTestInterface, folderRoutes } from './test-pages';

// The page's side of a scenario: `body` is the body of an async function
// that has `post(report)`, `until(find, what)` (polls `find`, which may be
// async, every 100 ms for 90 s at most) and `press(element, at)`: a click of the
// pointer through the X server, for what the page lets only a user start,
// such as sound. Whatever the body throws is
// posted as { crashed }, with the errors the page left uncaught or logged, so a
// failing scenario ends its test at once and says why.
function scenarioScript(body: string): string {
  return `const pageErrors = [];
addEventListener('error', (event) => pageErrors.push(String(event.error ?? event.message)));
addEventListener('unhandledrejection', (event) => pageErrors.push(String(event.reason)));
const logError = console.error;
console.error = (...args) => {
  pageErrors.push(args.map(String).join(' '));
  logError(...args);
};
const post = (report) => fetch('/report', { method: 'POST', body: JSON.stringify(report) });
const until = async (find, what) => {
  for (let i = 0; i < 900; i++) {
    const found = await find();
    if (found) return found;
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  throw new Error('not seen: ' + what);
};
// pressed once the element's centre (or the point \`at\` gives in its box) is
// the element's, not where a scroll or a layout change is passing through;
// judged by the click it makes, since a layout change between the button
// going down and coming up sends the click elsewhere; a press that missed
// the element is made again
const centreOf = (box) => ({ x: box.left + box.width / 2, y: box.top + box.height / 2 });
const press = async (element, at = centreOf) => {
  const missed = [];
  for (let attempt = 0; attempt < 3; attempt++) {
    element.scrollIntoView({ block: 'center', behavior: 'instant' });
    const centre = await until(() => {
      const point = at(element.getBoundingClientRect());
      const [x, y] = [Math.round(point.x), Math.round(point.y)];
      return element.contains(document.elementFromPoint(x, y)) && { x, y };
    }, 'the element in view');
    // judged as it arrives: what it starts may replace its target (an icon);
    // a click, when there is one, comes in the same turn as the button's release
    let clicked = null;
    let released = false;
    const onClick = (event) => {
      if (event.isTrusted) clicked = { hit: element.contains(event.target), on: event.target.outerHTML.slice(0, 60) };
    };
    const onUp = (event) => {
      if (event.isTrusted) setTimeout(() => (released = true));
    };
    addEventListener('click', onClick, true);
    addEventListener('pointerup', onUp, true);
    await fetch('/press', { method: 'POST', body: JSON.stringify(centre) });
    await until(() => clicked || released, 'the press at ' + centre.x + ',' + centre.y).finally(() => {
      removeEventListener('click', onClick, true);
      removeEventListener('pointerup', onUp, true);
    });
    if (clicked?.hit) return;
    missed.push(centre.x + ',' + centre.y + (clicked ? ' on ' + clicked.on : ' without a click'));
  }
  throw new Error('every press missed the element: ' + missed.join('; '));
};
(async () => {
${body}
})().catch((error) => post({ crashed: [String(error), ...pageErrors].join('\\n') }));`;
}

// One run of the development host on a built interface (`dist`), with the
// scenario `body` (see scenarioScript) injected into its page, a private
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
  const scenario = scenarioScript(body);
  // a scenario that does not parse never posts: say so now, not at the time-out
  new Function(scenario);
  const page = readFileSync(path.join(dist, 'index.html'), 'utf8').replace(
    '</body>',
    '<script src="/scenario.js"></script></body>',
  );
  const routes = { ...folderRoutes(dist), ...extraRoutes };
  for (const file of ['/', '/index.html'])
    routes[file] = (_, response) => response.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' }).end(page);
  routes['/scenario.js'] = (_, response) =>
    response.writeHead(200, { 'Content-Type': 'text/javascript' }).end(scenario);
  // the web view fills the window, so page coordinates are the window's
  routes['/press'] = (request, response) => {
    let body = '';
    request.on('data', (chunk) => (body += chunk));
    request.on('end', async () => {
      const { x, y } = JSON.parse(body);
      const window = await waitForWindow('Morvane');
      // no --sync: when the pointer is already there it waits about 15 s for
      // a move that never comes; the X server takes the move before the click
      execFileSync('xdotool', ['mousemove', '--window', window, String(x), String(y), 'click', '1'], {
        timeout: 10_000,
      });
      response.writeHead(204).end();
    });
  };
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
