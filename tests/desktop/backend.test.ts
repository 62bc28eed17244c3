import { existsSync, readdirSync, readFileSync, readlinkSync, statSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { afterEach, describe, expect, test } from 'vitest';

import { startDevServer } from '../support/dev-server';
import { startPrivateDisplay } from '../support/display';
import { testBin, toolBin } from '../support/paths';
import { start, tempDir } from '../support/process';

const cleanups: (() => unknown)[] = [];

// A page that starts the backend once and reports how the start answered.
const startReportPage = `<!doctype html><meta charset="utf-8"><script>
  window.__MORVANE_BRIDGE__.invoke('start_backend').then(
    (value) => fetch('/report', { method: 'POST', body: JSON.stringify({ ok: true, value }) }),
    (error) => fetch('/report', { method: 'POST', body: JSON.stringify({ ok: false, error: String(error) }) }));
</script>`;
afterEach(async () => {
  while (cleanups.length) await cleanups.pop()!();
});

// Every process of this user whose executable is the stand-in backend.
function backendProcesses(): number[] {
  const found: number[] = [];
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      if (statSync(`/proc/${entry}`).uid !== process.getuid!()) continue;
      if (path.basename(readlinkSync(`/proc/${entry}/exe`)).startsWith('morvane-backend')) found.push(Number(entry));
    } catch {}
  }
  return found;
}

function parentOf(pid: number): number {
  const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
  return Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
}

function records(file: string): any[] {
  return readFileSync(file, 'utf8')
    .trimEnd()
    .split('\n')
    .map((line) => JSON.parse(line));
}

// A home for one run of the app whose backend is the stand-in, with the
// stand-in's record; every stand-in it starts is ended with the test.
function standinHome() {
  const home = tempDir();
  cleanups.push(home.remove);
  const record = path.join(home.dir, 'record.jsonl');
  const scenario = path.join(home.dir, 'scenario.json');
  writeFileSync(scenario, JSON.stringify({ allow_origins: ['http://127.0.0.1:1420'] }));
  cleanups.push(() => {
    for (const entry of existsSync(record) ? records(record) : []) {
      if (entry.kind === 'start')
        try {
          process.kill(entry.pid, 'SIGKILL');
        } catch {}
    }
  });
  const env = {
    ...process.env,
    HOME: home.dir,
    XDG_DATA_HOME: path.join(home.dir, 'data'),
    MORVANE_BACKEND_BIN: toolBin('morvane-backend'),
    STANDIN_RECORD: record,
    STANDIN_SCENARIO: scenario,
  };
  return { home: home.dir, record, env };
}

describe('the backend under the real window', () => {
  test('starts once for two calls, and is cleaned up and stopped when the app exits', async () => {
    const { home, record, env } = standinHome();
    const page = `<!doctype html><meta charset="utf-8"><script>
      const settle = (p) => p.then((value) => ({ ok: true, value }), (error) => ({ ok: false, error }));
      (async () => {
        const bridge = window.__MORVANE_BRIDGE__;
        const starts = await Promise.all([settle(bridge.invoke('start_backend')), settle(bridge.invoke('start_backend'))]);
        const health = await fetch(starts[0].value.base_url + '/health').then((r) => r.json(), (e) => String(e));
        await fetch('/report', { method: 'POST', body: JSON.stringify({ starts, health }) });
      })();
    </script>`;
    const server = await startDevServer(page);
    cleanups.push(server.close);
    const app = start(testBin('morvane-dev'), [], { env });
    cleanups.push(() => app.child.kill('SIGKILL'));
    const report = await server.reports;
    const [first, second] = report.starts;
    expect(first.ok && second.ok).toBe(true);
    // As the host wrote them, not re-sorted on the way to the page.
    for (const reply of [first.value, second.value])
      expect(Object.keys(reply)).toEqual(['port', 'base_url', 'source', 'backend_code_version']);
    expect([first.value.source, second.value.source].sort()).toEqual(['custom_env', 'reused']);
    expect(second.value.port).toBe(first.value.port);
    expect(first.value.backend_code_version).toBeNull();
    expect(report.health.runtime_package_contract.launch_source).toBe('custom_env');

    app.child.kill('SIGTERM');
    expect(await app.exited).toEqual({ code: 0, signal: null });
    const seen = records(record);
    const backend = seen.find((entry) => entry.kind === 'start').pid;
    expect(seen.filter((entry) => entry.kind === 'start')).toHaveLength(1);
    // The close request cleans up and leaves the gentle stop to a thread;
    // the destroy and exit events that follow sweep by name at once, so the
    // backend may be killed before it has seen (or recorded) its SIGTERM.
    const ends = seen.filter((entry) => entry.kind === 'signal' || entry.path === '/runtime/cleanup-temp');
    expect(ends.map((entry) => (entry.kind === 'signal' ? entry.signal : `${entry.method} ${entry.path}`))).toEqual(
      expect.arrayContaining(['POST /runtime/cleanup-temp']),
    );
    expect(ends[0].path).toBe('/runtime/cleanup-temp');
    expect(backendProcesses()).not.toContain(backend);
    expect(backendProcesses()).toEqual([]);
    const backendLog = readFileSync(path.join(home, 'data', 'com.morvane.desktop', 'logs', 'backend.log'), 'utf8');
    expect(backendLog).toMatch(
      /^\[host\] starting backend source=custom_env program=.*morvane-backend args=--host 127\.0\.0\.1 --port 0 cwd=/m,
    );
    expect(backendLog).toContain(`[stdout] {"event":"backend-ready","port":${first.value.port}}`);
  });

  test('a host killed three times in a row takes its backend with it each time, and the next start works', async () => {
    const { record, env } = standinHome();
    const startHost = async () => {
      const server = await startDevServer(startReportPage);
      cleanups.push(server.close);
      const app = start(testBin('morvane-dev'), [], { env });
      cleanups.push(() => app.child.kill('SIGKILL'));
      const started = await server.reports;
      await server.close();
      expect(started).toMatchObject({ ok: true, value: { source: 'custom_env' } });
      const backend = records(record)
        .filter((entry) => entry.kind === 'start')
        .at(-1).pid;
      expect(parentOf(backend)).toBe(app.child.pid);
      return { app, backend };
    };
    for (let kill = 1; kill <= 3; kill++) {
      const { app, backend } = await startHost();
      expect(backendProcesses()).toEqual([backend]);
      app.child.kill('SIGKILL');
      expect(await app.exited).toEqual({ code: null, signal: 'SIGKILL' });
      await expect.poll(backendProcesses, { timeout: 5_000 }).toEqual([]);
    }
    const { app } = await startHost();
    app.child.kill('SIGTERM');
    expect(await app.exited).toEqual({ code: 0, signal: null });
    expect(backendProcesses()).toEqual([]);
    expect(records(record).filter((entry) => entry.kind === 'start')).toHaveLength(4);
  }, 240_000);

  test('a display that goes away under the running app takes the backend with it', async () => {
    const { record, env } = standinHome();
    const server = await startDevServer(startReportPage);
    cleanups.push(server.close);
    const display = await startPrivateDisplay();
    cleanups.push(display.kill);
    const app = start(testBin('morvane-dev'), [], { env: { ...env, DISPLAY: display.name } });
    cleanups.push(() => app.child.kill('SIGKILL'));
    const started = await server.reports;
    expect(started.ok).toBe(true);
    const backend = records(record).find((entry) => entry.kind === 'start').pid;
    expect(backendProcesses()).toEqual([backend]);

    await display.kill();
    const exit = await Promise.race([
      app.exited,
      new Promise((resolve) => setTimeout(() => resolve('still running'), 20_000)),
    ]);
    expect(exit).toEqual({ code: 1, signal: null });
    expect(backendProcesses()).toEqual([]);
    expect(records(record).some((entry) => entry.path === '/runtime/cleanup-temp')).toBe(true);
  });
});
