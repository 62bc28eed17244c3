import { execFileSync } from 'node:child_process';
import {
  chmodSync,
  copyFileSync,
  existsSync,
  readdirSync,
  readFileSync,
  readlinkSync,
  statSync,
  writeFileSync,
} from 'node:fs';
import path from 'node:path';
import { afterEach, describe, expect, test } from 'vitest';

import { startDevServer } from '../support/dev-server';
import { startPrivateDisplay } from '../support/display';
import type { Json } from '../support/json';
import { testBin, toolBin } from '../support/paths';
import { start, tempDir } from '../support/process';
import { commandOf, parentOf, statFields } from '../support/process-table';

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
    } catch {
      // gone since the folder was read, or not ours to read
    }
  }
  return found;
}

// A zombie runs no more.
function alive(pid: number): boolean {
  try {
    return statFields(pid)[0] !== 'Z';
  } catch {
    return false;
  }
}

// Alive and not about to end: it has not begun to exit and no SIGKILL waits
// for it, so a kill sent to it before now would show.
function runs(pid: number): boolean {
  if (!alive(pid)) return false;
  const exiting = (Number(statFields(pid)[6]) & 0x4) !== 0;
  const pending = readFileSync(`/proc/${pid}/status`, 'utf8')
    .split('\n')
    .filter((line) => /^(SigPnd|ShdPnd):/.test(line))
    .some((line) => (BigInt('0x' + line.split(':')[1].trim()) >> 8n) & 1n);
  return !exiting && !pending;
}

function records(file: string): Json[] {
  return readFileSync(file, 'utf8')
    .trimEnd()
    .split('\n')
    .map((line) => JSON.parse(line));
}

// A home for one run of the app whose backend is the stand-in, with the
// stand-in's record; every stand-in it starts is ended with the test.
function standinHome(scenarioKeys: object = {}) {
  const home = tempDir();
  cleanups.push(home.remove);
  const record = path.join(home.dir, 'record.jsonl');
  const scenario = path.join(home.dir, 'scenario.json');
  writeFileSync(scenario, JSON.stringify({ ...scenarioKeys, allow_origins: ['http://127.0.0.1:1420'] }));
  cleanups.push(() => {
    for (const entry of existsSync(record) ? records(record) : []) {
      if (entry.kind === 'start')
        try {
          process.kill(entry.pid, 'SIGKILL');
        } catch {
          // it has already gone
        }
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

// What real backends start: a worker from the backend's own file, and two
// grandchildren, one in its group and one in a session of its own.
const TREE = {
  startup: [
    { spawn_worker: true },
    { spawn_grandchild: 'same_group' },
    { spawn_grandchild: 'own_session' },
    { ready: true },
  ],
};

// The backend of the last start, its worker and its grandchildren.
function lastTree(record: string): number[] {
  const seen = records(record);
  const last = seen.findLastIndex((entry) => entry.kind === 'start');
  const below = seen.slice(last).filter((entry) => entry.kind === 'worker' || entry.kind === 'grandchild');
  return [seen[last].pid, ...below.map((entry) => entry.pid)];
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

  test('a host ended by SIGKILL, by SIGABRT and by a real fault takes the whole tree of its backend with it each time, and the next start works', async () => {
    const { record, env } = standinHome(TREE);
    const startHost = async () => {
      const server = await startDevServer(startReportPage);
      cleanups.push(server.close);
      const app = start(testBin('morvane-dev'), [], { env });
      cleanups.push(() => app.child.kill('SIGKILL'));
      const started = await server.reports;
      await server.close();
      expect(started).toMatchObject({ ok: true, value: { source: 'custom_env' } });
      const tree = lastTree(record);
      // The backend runs under its guard, a child of the host.
      const guard = parentOf(tree[0]);
      expect(commandOf(guard)[0]).toBe('morvane-guard');
      expect(parentOf(guard)).toBe(app.child.pid);
      return { app, tree };
    };
    for (const end of ['SIGKILL', 'SIGABRT', 'fault'] as const) {
      const { app, tree } = await startHost();
      expect(tree).toHaveLength(4);
      expect(tree.filter(alive)).toEqual(tree);
      expect(backendProcesses().sort()).toEqual(tree.slice(0, 2).sort());
      if (end === 'SIGKILL') app.child.kill(end);
      else
        execFileSync(testBin('morvane-crash-process'), [end === 'SIGABRT' ? 'abort' : 'fault', String(app.child.pid)]);
      expect(await app.exited).toEqual({ code: null, signal: end === 'fault' ? 'SIGSEGV' : end });
      await expect.poll(() => tree.filter(alive), { timeout: 5_000 }).toEqual([]);
    }
    const { app } = await startHost();
    app.child.kill('SIGTERM');
    expect(await app.exited).toEqual({ code: 0, signal: null });
    expect(backendProcesses()).toEqual([]);
    expect(records(record).filter((entry) => entry.kind === 'start')).toHaveLength(4);
  }, 240_000);

  test('a second host starting its backend leaves the whole tree of a host under another name running', async () => {
    const first = standinHome(TREE);
    const copy = path.join(first.home, 'morvane-copy');
    copyFileSync(testBin('morvane-dev'), copy);
    chmodSync(copy, 0o755);
    const startHost = async (program: string, env: NodeJS.ProcessEnv) => {
      const server = await startDevServer(startReportPage);
      cleanups.push(server.close);
      const app = start(program, [], { env });
      cleanups.push(() => app.child.kill('SIGKILL'));
      const started = await server.reports;
      await server.close();
      expect(started).toMatchObject({ ok: true, value: { source: 'custom_env' } });
      return started.value;
    };
    const firstReply = await startHost(copy, first.env);
    const tree = lastTree(first.record);
    expect(tree).toHaveLength(4);
    const secondReply = await startHost(testBin('morvane-dev'), standinHome().env);
    expect(secondReply.port).not.toBe(firstReply.port);
    // It answers, so the second start, which swept before it launched, sent it no kill.
    expect((await fetch(firstReply.base_url + '/health')).status).toBe(200);
    expect(tree.filter(runs)).toEqual(tree);
  }, 120_000);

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
