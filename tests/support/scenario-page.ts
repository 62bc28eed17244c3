import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import type { IncomingMessage, ServerResponse } from 'node:http';
import path from 'node:path';

import type { Json } from './json';
import { waitForWindow } from './native-dialogs';
import { folderRoutes } from './test-pages';

type Route = (request: IncomingMessage, response: ServerResponse) => void;

// The page's side of a scenario: `body` is the body of an async function
// that has `post(report)`; `step(name, body)`, which asks the test to take a
// step of its own (see stepRoutes) and waits for it; `until(find, what)`,
// which polls `find` (it may be async) every 100 ms for 90 s at most; and
// `press(element, at)`: a click of the pointer through the X server, for
// what the page lets only a user start, such as sound. Whatever the body
// throws is posted as { crashed }, with the errors the page left uncaught or
// logged, so a failing scenario ends its test at once and says why.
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
const step = async (name, body) => {
  const answer = await fetch('/step/' + name, { method: 'POST', body: JSON.stringify(body ?? {}) });
  if (!answer.ok) throw new Error('the step ' + name + ' failed: ' + (await answer.text()));
};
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

// The routes that serve the built interface in `dist` with the scenario
// `body` (see scenarioScript) running in its page, and the presses it asks
// for; the page is also what unknown paths get.
export function scenarioPageRoutes(dist: string, body: string): { page: string; routes: Record<string, Route> } {
  const scenario = scenarioScript(body);
  // a scenario that does not parse never posts: say so now, not at the time-out
  new Function(scenario);
  const page = readFileSync(path.join(dist, 'index.html'), 'utf8').replace(
    '</body>',
    '<script src="/scenario.js"></script></body>',
  );
  const routes: Record<string, Route> = folderRoutes(dist);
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
  return { page, routes };
}

// What only the test can do for the page (type through the X server, take a
// shot, kill a process), as "/step/NAME" routes; each answers once its step
// has run, and a failed step answers 500 with its error.
export function stepRoutes(steps: Record<string, (body: Json) => Promise<void>>): Record<string, Route> {
  const routes: Record<string, Route> = {};
  for (const [name, run] of Object.entries(steps))
    routes[`/step/${name}`] = (request, response) => {
      let body = '';
      request.on('data', (chunk) => (body += chunk));
      request.on('end', () =>
        run(JSON.parse(body || '{}')).then(
          () => response.writeHead(204).end(),
          (error) => response.writeHead(500).end(String(error)),
        ),
      );
    };
  return routes;
}
