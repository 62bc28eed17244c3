import { execFileSync } from 'node:child_process';
import { existsSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { afterEach, describe, expect, test } from 'vitest';

import { startDevServer } from '../support/dev-server';
import { buildDir, testBin } from '../support/paths';
import { start, tempDir } from '../support/process';
import { descendantsNamed } from '../support/process-table';

const logLine = /^\[(\d{4})-(\d{2})-(\d{2})\]\[(\d{2}):(\d{2}):(\d{2})\]\[([a-z_]+)\]\[(ERROR|WARN|INFO)\] .+$/;
const cleanups: (() => unknown)[] = [];
afterEach(async () => {
  while (cleanups.length) await cleanups.pop()!();
});

function hostEnv(home: string) {
  return { ...process.env, HOME: home, XDG_DATA_HOME: path.join(home, 'data'), TZ: 'Asia/Tokyo' };
}

describe('the host', () => {
  test('opens its window, logs in UTC to the file and standard output, and closes on SIGTERM', async () => {
    const home = tempDir();
    cleanups.push(home.remove);
    const app = start(path.join(buildDir, 'morvane'), [], { env: hostEnv(home.dir) });
    cleanups.push(() => app.child.kill('SIGKILL'));
    await app.waitForLine(/\[morvane\]\[INFO\] Morvane 1\.0\.3-beta\.15 starting/);
    let info = '';
    for (let i = 0; i < 50 && !/Width: 1100/.test(info); i++) {
      await new Promise((resolve) => setTimeout(resolve, 200));
      try {
        info = execFileSync('xwininfo', ['-name', 'Morvane'], {
          encoding: 'utf8',
          stdio: ['ignore', 'pipe', 'ignore'],
        });
      } catch {
        // no such window yet
      }
    }
    expect(info).toMatch(/Width: 1100/);
    expect(info).toMatch(/Height: 720/);
    // With no window manager here, the minimum size is checked as the hint a manager enforces.
    const hints = execFileSync('xprop', ['-name', 'Morvane', 'WM_NORMAL_HINTS'], { encoding: 'utf8' });
    expect(hints).toMatch(/program specified minimum size: 800 by 600/);
    const utcHour = new Date().getUTCHours();

    app.child.kill('SIGTERM');
    expect(await app.exited).toEqual({ code: 0, signal: null });

    const logFile = path.join(home.dir, 'data', 'com.morvane.desktop', 'logs', 'Morvane.log');
    const fileLines = readFileSync(logFile, 'utf8').trimEnd().split('\n');
    expect(fileLines.length).toBeGreaterThanOrEqual(2);
    for (const line of fileLines) {
      const match = logLine.exec(line);
      expect(match, line).not.toBeNull();
      expect([utcHour, (utcHour + 1) % 24]).toContain(Number(match![4]));
      expect(line).not.toMatch(/\]\[(DEBUG|TRACE)\]/);
    }
    expect(fileLines.at(-1)).toMatch(/\[morvane\]\[INFO\] Morvane exiting$/);
    const stdoutLines = app.lines.filter((line) => logLine.test(line));
    expect(stdoutLines).toEqual(fileLines);
  });

  test('a log folder that cannot be created does not stop the host', async () => {
    const home = tempDir();
    cleanups.push(home.remove);
    execFileSync('mkdir', ['-p', path.join(home.dir, 'data', 'com.morvane.desktop')]);
    execFileSync('touch', [path.join(home.dir, 'data', 'com.morvane.desktop', 'logs')]);
    const app = start(path.join(buildDir, 'morvane'), [], { env: hostEnv(home.dir) });
    cleanups.push(() => app.child.kill('SIGKILL'));
    await app.waitForLine(/Morvane 1\.0\.3-beta\.15 starting/);
    app.child.kill('SIGTERM');
    expect(await app.exited).toEqual({ code: 0, signal: null });
  });

  test('a page of the development build reaches the dispatcher, which checks names and arguments', async () => {
    const home = tempDir();
    cleanups.push(home.remove);
    const page = `<!doctype html><meta charset="utf-8"><script>
      const settle = (p) => p.then((value) => ({ ok: true, value }), (error) => ({ ok: false, error }));
      (async () => {
        const bridge = window.__MORVANE_BRIDGE__;
        const report = {
          wrongCase: await settle(bridge.invoke('Start_backend')),
          missingValue: await settle(bridge.invoke('secure_store_secret', { key: 'k' })),
          numberUrl: await settle(bridge.invoke('open_external_url', { url: 5 })),
          extraKeys: await settle(bridge.invoke('secure_delete_secret', { key: 5, other: 'x' })),
          version: await settle(bridge.invoke('app.version')),
          setTitle: await settle(bridge.invoke('window.set_title', { value: 'x' })),
        };
        await fetch('/report', { method: 'POST', body: JSON.stringify(report) });
      })();
    </script>`;
    const server = await startDevServer(page);
    cleanups.push(server.close);
    const app = start(testBin('morvane-dev'), [], { env: hostEnv(home.dir) });
    cleanups.push(() => app.child.kill('SIGKILL'));
    const report = await server.reports;
    expect(report.wrongCase).toEqual({ ok: false, error: 'Command Start_backend not found' });
    expect(report.missingValue).toEqual({
      ok: false,
      error:
        'invalid args `value` for command `secure_store_secret`: command secure_store_secret missing required key value',
    });
    expect(report.numberUrl).toEqual({
      ok: false,
      error: 'invalid args `url` for command `open_external_url`: invalid type: integer `5`, expected a string',
    });
    expect(report.extraKeys.error).toMatch(
      /^invalid args `key` for command `secure_delete_secret`: invalid type: integer `5`/,
    );
    expect(report.version).toEqual({ ok: true, value: '1.0.3-beta.15' });
    expect(report.setTitle).toEqual({ ok: false, error: 'Command window.set_title not allowed by ACL' });
    expect(execFileSync('xwininfo', ['-name', 'Morvane'], { encoding: 'utf8' })).toMatch(/Morvane/);
    app.child.kill('SIGTERM');
    expect(await app.exited).toEqual({ code: 0, signal: null });
    expect(existsSync(path.join(home.dir, 'data', 'com.morvane.desktop', 'secure-storage'))).toBe(false);
  });

  test('a page whose web process crashes is loaded again, and the host still closes cleanly', async () => {
    const home = tempDir();
    cleanups.push(home.remove);
    let loads = 0;
    const page = `<!doctype html><meta charset="utf-8"><script>fetch('/loaded', { method: 'POST' });</script>`;
    const server = await startDevServer(page, {
      '/loaded': (_, response) => {
        loads += 1;
        response.writeHead(204).end();
      },
    });
    cleanups.push(server.close);
    const app = start(testBin('morvane-dev'), [], { env: hostEnv(home.dir) });
    cleanups.push(() => app.child.kill('SIGKILL'));
    await expect.poll(() => loads, { timeout: 60_000 }).toBe(1);
    // a real fault, then the kill that an exhausted memory brings
    for (const [crash, end] of [
      [1, 'fault'],
      [2, 'SIGKILL'],
    ] as const) {
      const [webProcess] = descendantsNamed(app.child.pid!, 'WebKitWebProcess');
      expect(webProcess).toBeDefined();
      if (end === 'SIGKILL') process.kill(webProcess, end);
      else execFileSync(testBin('morvane-crash-process'), [end, String(webProcess)]);
      await expect.poll(() => loads, { timeout: 60_000 }).toBe(crash + 1);
      expect(descendantsNamed(app.child.pid!, 'WebKitWebProcess')).not.toContain(webProcess);
    }
    app.child.kill('SIGTERM');
    expect(await app.exited).toEqual({ code: 0, signal: null });
    const reloads = app.lines.filter((line) => line.includes("the page's web process ended; the page is loaded again"));
    expect(reloads).toHaveLength(2);
    expect(reloads[0]).toMatch(logLine);
    expect(reloads[0]).toContain('[morvane][WARN]');
  }, 180_000);
});
