import { existsSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { afterEach, describe, expect, test } from 'vitest';

import { startDevServer } from '../support/dev-server';
import type { Json } from '../support/json';
import { repoRoot, testBin, toolBin } from '../support/paths';
import { start, tempDir } from '../support/process';
import { folderRoutes } from '../support/test-pages';

const cleanups: (() => unknown)[] = [];
afterEach(async () => {
  while (cleanups.length) await cleanups.pop()!();
});

function records(file: string): Json[] {
  return existsSync(file)
    ? readFileSync(file, 'utf8')
        .trimEnd()
        .split('\n')
        .filter(Boolean)
        .map((line) => JSON.parse(line))
    : [];
}

// The environment of a host whose backend is the stand-in, recording what it sees.
function hostWithStandin() {
  const home = tempDir();
  cleanups.push(home.remove);
  const record = path.join(home.dir, 'record.jsonl');
  cleanups.push(() => {
    for (const entry of records(record))
      if (entry.kind === 'start')
        try {
          process.kill(entry.pid, 'SIGKILL');
        } catch {
          // it has already gone
        }
  });
  const env = {
    ...process.env,
    HOME: home.dir,
    XDG_DATA_HOME: path.join(home.dir, 'data'),
    MORVANE_BACKEND_BIN: toolBin('morvane-backend'),
    STANDIN_RECORD: record,
  };
  return { home, record, env };
}

describe('the interface in the real window', () => {
  test('publishes the start and shows the host’s version in the footer', async () => {
    const { env } = hostWithStandin();
    // The interface's own files on the development origin, with a script of
    // the test that reports what the page shows once the start is done.
    const dist = path.join(repoRoot, 'ui', 'dist');
    const page = readFileSync(path.join(dist, 'index.html'), 'utf8').replace(
      '</body>',
      '<script src="/boot-report.js"></script></body>',
    );
    const report = `(function check() {
      const footer = document.querySelector('footer');
      const status = JSON.parse(localStorage.getItem('morvane_backend_startup_status') || 'null');
      if (!footer || !status || status.status === 'starting') return setTimeout(check, 100);
      fetch('/report', { method: 'POST', body: JSON.stringify({
        footer: footer.textContent,
        status,
        port: window.__MORVANE_BACKEND_PORT__,
        url: window.__MORVANE_BACKEND_URL__,
        storedPort: localStorage.getItem('morvane_backend_port'),
        tabs: [...document.querySelectorAll('[role="tab"]')].map((tab) => tab.getAttribute('aria-label')),
      }) });
    })();`;
    const routes = folderRoutes(dist);
    for (const file of ['/', '/index.html'])
      routes[file] = (_, response) => response.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' }).end(page);
    routes['/boot-report.js'] = (_, response) =>
      response.writeHead(200, { 'Content-Type': 'text/javascript' }).end(report);
    const server = await startDevServer(page, routes);
    cleanups.push(server.close);

    const app = start(testBin('morvane-dev'), [], { env });
    cleanups.push(() => app.child.kill('SIGKILL'));
    const seen = await server.reports;
    expect(seen.status).toMatchObject({ status: 'ready', message: 'Carregando vozes...' });
    expect(seen.footer).toBe('Morvane Beta 1.0.3-beta.15');
    expect(seen.url).toBe(`http://127.0.0.1:${seen.port}`);
    expect(seen.storedPort).toBe(String(seen.port));
    expect(seen.tabs).toHaveLength(7);
    app.child.kill('SIGTERM');
    expect(await app.exited).toEqual({ code: 0, signal: null });
  }, 180_000);
});
