// The status poll in the real window: the host starts the stand-in backend,
// and the page's reads reach it from the app's origin every 5 s while the
// window is shown.
import { existsSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { afterEach, expect, test } from 'vitest';

import type { Json } from '../support/json';
import { buildDir, toolBin } from '../support/paths';
import { start, tempDir } from '../support/process';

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

const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

test('the status poll reaches the stand-in every 5 s', async () => {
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
  // The host itself, so that its stop ends it; no session bus, for none is
  // needed and one started on demand would outlive the test.
  const app = start(path.join(buildDir, 'morvane'), [], {
    cwd: home.dir,
    env: {
      ...process.env,
      HOME: home.dir,
      XDG_DATA_HOME: path.join(home.dir, 'data'),
      DBUS_SESSION_BUS_ADDRESS: 'unix:path=/nonexistent/bus',
      MORVANE_BACKEND_BIN: toolBin('morvane-backend'),
      STANDIN_RECORD: record,
    },
  });
  cleanups.push(() => app.child.kill('SIGKILL'));

  // The four reads of each run, from the page (its origin) and not the host.
  const runs = () =>
    records(record).filter(
      (entry) =>
        entry.kind === 'request' &&
        entry.method === 'GET' &&
        entry.path === '/gpus' &&
        entry.origin === 'morvane://localhost',
    );
  // The first read to reach the stand-in is the one the start's published
  // address set off, out of the period's phase: the spacing is measured
  // from the next. The bound holds for a machine many times slower, and
  // still tells the 5 s period from half or twice of it.
  for (let waited = 0; runs().length < 5 && waited < 60_000; waited += 250) await sleep(250);
  const seen = runs().slice(1);
  expect(seen.length).toBeGreaterThanOrEqual(4);
  const gaps = seen.slice(1, 4).map((entry, i) => entry.at_ms - seen[i].at_ms);
  for (const gap of gaps) expect(Math.abs(gap - 5000)).toBeLessThan(2500);

  const paths = new Set(
    records(record)
      .filter((entry) => entry.origin === 'morvane://localhost')
      .map((entry) => entry.path),
  );
  expect([...paths]).toEqual(
    expect.arrayContaining(['/device', '/health', '/gpus', '/model/status', '/runtime/diagnostics']),
  );
  app.child.kill('SIGTERM');
  expect(await app.exited).toEqual({ code: 0, signal: null });
}, 120_000);
