// The text-to-speech tab in the real window: the host starts the stand-in
// backend, and the page shows its packaged voices and plays a preview
// from it.
import { existsSync, readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { afterEach, expect, test } from 'vitest';

import { startDevServer } from '../support/dev-server';
import { repoRoot, testBin, toolBin } from '../support/paths';
import { start, tempDir } from '../support/process';
import { folderRoutes } from '../support/test-pages';

const cleanups: (() => unknown)[] = [];
afterEach(async () => {
  while (cleanups.length) await cleanups.pop()!();
});

function records(file: string): any[] {
  return existsSync(file) ? readFileSync(file, 'utf8').trimEnd().split('\n').filter(Boolean).map((line) => JSON.parse(line)) : [];
}

const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

// Once the cards are there: their names, the selection, and a press of a
// preview button.
const report = `(function check() {
  const panel = document.querySelector('section[aria-label="Texto para voz"]');
  const cards = panel ? [...panel.querySelectorAll('[role="button"][aria-label]')] : [];
  if (cards.length === 0) return setTimeout(check, 100);
  const bruno = cards.find((card) => card.getAttribute('aria-label') === 'Bruno');
  bruno.querySelector('button[title="Ouvir prévia"]').click();
  fetch('/report', { method: 'POST', body: JSON.stringify({
    voices: cards.map((card) => card.getAttribute('aria-label')),
    pressed: cards.filter((card) => card.getAttribute('aria-pressed') === 'true').map((card) => card.getAttribute('aria-label')),
    selected: [...panel.querySelectorAll('p')].map((p) => p.textContent).find((text) => text.startsWith('Voz selecionada')),
  }) });
})();`;

test('the stand-in’s voices show in the text-to-speech tab, and a preview is fetched from it', async () => {
  const home = tempDir();
  cleanups.push(home.remove);
  const record = path.join(home.dir, 'record.jsonl');
  const scenario = path.join(home.dir, 'scenario.json');
  // The page of the development build comes from 127.0.0.1:1420.
  writeFileSync(scenario, JSON.stringify({ allow_origins: ['http://127.0.0.1:1420'] }));
  cleanups.push(() => {
    for (const entry of records(record)) if (entry.kind === 'start') try { process.kill(entry.pid, 'SIGKILL'); } catch {}
  });

  const dist = path.join(repoRoot, 'ui', 'dist');
  const page = readFileSync(path.join(dist, 'index.html'), 'utf8').replace('</body>', '<script src="/voices-report.js"></script></body>');
  const routes = folderRoutes(dist);
  for (const file of ['/', '/index.html']) routes[file] = (_, response) => response.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' }).end(page);
  routes['/voices-report.js'] = (_, response) => response.writeHead(200, { 'Content-Type': 'text/javascript' }).end(report);
  const server = await startDevServer(page, routes);
  cleanups.push(server.close);

  const app = start(testBin('morvane-dev'), [], {
    env: {
      ...process.env,
      HOME: home.dir,
      XDG_DATA_HOME: path.join(home.dir, 'data'),
      DBUS_SESSION_BUS_ADDRESS: 'unix:path=/nonexistent/bus',
      MORVANE_BACKEND_BIN: toolBin('morvane-backend'),
      STANDIN_RECORD: record,
      STANDIN_SCENARIO: scenario,
      STANDIN_DATA_DIR: path.join(home.dir, 'standin-data'),
    },
  });
  cleanups.push(() => app.child.kill('SIGKILL'));
  const seen = await server.reports;
  expect(seen.voices).toEqual(['Ana Clara', 'Bruno', 'Helena', 'Carlos Eduardo', 'Sofia', 'Rafael', 'Beatriz', 'Tiago']);
  expect(seen.pressed).toEqual(['Ana Clara']);
  expect(seen.selected).toBe('Voz selecionada: ♀ Ana Clara');

  // The request is recorded on arrival; the preview is spoken into the
  // stand-in's folder before the answer.
  const spoken = path.join(home.dir, 'standin-data', 'voice-previews', 'Bruno.wav');
  for (let waited = 0; !existsSync(spoken) && waited < 20_000; waited += 100) await sleep(100);
  const previews = records(record).filter((entry) => entry.kind === 'request' && entry.path === '/voice-previews/Bruno.wav');
  expect(previews).toHaveLength(1);
  expect(previews[0]).toMatchObject({ method: 'GET', origin: null });
  expect(readFileSync(spoken).subarray(0, 4).toString()).toBe('RIFF');
  app.child.kill('SIGTERM');
  expect(await app.exited).toEqual({ code: 0, signal: null });
}, 180_000);
