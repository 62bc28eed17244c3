import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { createServer, type Server } from 'node:http';
import type { AddressInfo } from 'node:net';
import path from 'node:path';
import { afterEach, describe, expect, test } from 'vitest';

import { startPrivateDisplay } from '../support/display';
import type { Json } from '../support/json';
import { buildDir, testBin } from '../support/paths';
import { endProcessesWith, start, tempDir } from '../support/process';

const cleanups: (() => unknown)[] = [];
afterEach(async () => {
  while (cleanups.length) await cleanups.pop()!();
});

const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

// The window's pixels in shades of grey, one byte each.
function windowShot(display: string, title: string): { width: number; height: number; grey: Buffer } | null {
  try {
    const info = execFileSync('xwininfo', ['-display', display, '-name', title], {
      encoding: 'utf8',
      stdio: ['ignore', 'pipe', 'ignore'],
    });
    const id = /Window id: (0x[0-9a-f]+)/.exec(info)![1];
    const width = Number(/Width: (\d+)/.exec(info)![1]);
    const height = Number(/Height: (\d+)/.exec(info)![1]);
    const grey = execFileSync(
      'import',
      ['-display', display, '-window', id, '-colorspace', 'Gray', '-depth', '8', 'gray:-'],
      {
        stdio: ['ignore', 'pipe', 'ignore'],
        maxBuffer: 64 * 1024 * 1024,
      },
    );
    return { width, height, grey };
  } catch {
    return null;
  }
}

// The longest row of dark pixels in the window: the selected mode tab is a
// dark block hundreds of pixels wide, which only the styled page draws.
function longestDarkRun(shot: { width: number; height: number; grey: Buffer }): number {
  let longest = 0;
  for (let y = 0; y < shot.height; y++) {
    let run = 0;
    for (let x = 0; x < shot.width; x++) {
      run = shot.grey[y * shot.width + x] < 60 ? run + 1 : 0;
      longest = Math.max(longest, run);
    }
  }
  return longest;
}

describe('the embedded interface in the real window', () => {
  test('the host shows the interface from its executable and reads no file of ui/dist', async () => {
    const home = tempDir();
    cleanups.push(home.remove);
    const trace = path.join(home.dir, 'file-calls.trace');
    // A display of its own, which no window of an earlier test can cover.
    const display = await startPrivateDisplay();
    cleanups.push(display.kill);
    // Every file the host and its web process touch, in a session bus of
    // their own, whose daemons are ended with them.
    const app = start(
      'dbus-run-session',
      ['--', 'strace', '-f', '--seccomp-bpf', '-qq', '-e', 'trace=%file', '-o', trace, path.join(buildDir, 'morvane')],
      {
        cwd: home.dir,
        env: { ...process.env, DISPLAY: display.name, HOME: home.dir, XDG_DATA_HOME: path.join(home.dir, 'data') },
      },
    );
    cleanups.push(() => endProcessesWith(`HOME=${home.dir}`));
    cleanups.push(() => app.child.kill('SIGKILL'));
    await app.waitForLine(/Morvane 1\.0\.3-beta\.15 starting/);
    const hostPid = Number(readFileSync(trace, 'utf8').split(' ', 1)[0]);
    cleanups.push(() => {
      try {
        process.kill(hostPid, 'SIGKILL');
      } catch {
        // it has already gone
      }
    });

    // The page's script rendered the frame and its style sheet applied: the
    // page background in a corner, and the dark block of the selected tab.
    // A shot taken while the window is still being painted may show the tab
    // and not yet the rest of the page: shots go on until both are there.
    let run = 0;
    let corner = 0;
    let shot = null;
    const painted = () => run >= 250 && corner >= 244 && corner <= 252;
    for (let i = 0; i < 120 && !painted(); i++) {
      await sleep(250);
      shot = windowShot(display.name, 'Morvane');
      if (shot) {
        run = longestDarkRun(shot);
        corner = shot.grey[(shot.height - 3) * shot.width + 3];
      }
    }
    expect(shot, 'the window was never seen').not.toBeNull();
    expect(run).toBeGreaterThanOrEqual(250);
    expect(corner).toBeGreaterThanOrEqual(244);
    expect(corner).toBeLessThanOrEqual(252);

    process.kill(hostPid, 'SIGTERM');
    expect(await app.exited).toEqual({ code: 0, signal: null });
    const calls = readFileSync(trace, 'utf8');
    expect(calls).toContain(`execve("${path.join(buildDir, 'morvane')}"`);
    expect(calls).not.toMatch(/ui\/(dist|public)/);
  });

  test('its policy refuses inline scripts, eval and unlisted hosts, and lets loopback and its own workers through', async () => {
    const home = tempDir();
    cleanups.push(home.remove);
    const pings: string[] = [];
    let deliver: (report: Json) => void = () => {};
    const reported = new Promise<Json>((resolve) => (deliver = resolve));
    const server: Server = createServer((request, response) => {
      if (request.url === '/report') {
        let body = '';
        request.on('data', (chunk) => (body += chunk));
        request.on('end', () => {
          deliver(JSON.parse(body));
          response.writeHead(204, { 'Access-Control-Allow-Origin': '*' }).end();
        });
        return;
      }
      pings.push(`${request.headers.host} ${request.headers.origin}`);
      response.writeHead(200, { 'Access-Control-Allow-Origin': '*' }).end('pong');
    });
    await new Promise<void>((resolve) => server.listen(0, '127.0.0.1', resolve));
    cleanups.push(() => new Promise((resolve) => server.close(resolve)));
    const port = (server.address() as AddressInfo).port;

    const harness = start(testBin('morvane-policy-harness'), [String(port)], {
      env: { ...process.env, HOME: home.dir, XDG_DATA_HOME: path.join(home.dir, 'data') },
    });
    cleanups.push(() => harness.child.kill('SIGKILL'));
    const report = await reported;

    expect(report.origin).toBe('morvane://localhost');
    expect(report.inlineScriptRan).toBe(false);
    expect(report.eval).toBe('EvalError');
    expect(report.newFunction).toBe('EvalError');
    expect(report.ownScript).toBe('loaded');
    expect(report.ownScriptRan).toBe(true);
    expect(report.inlineStyle).toBe('rgb(1, 2, 3)');
    expect(report.unlistedHttps).toBe('refused');
    expect(report.loopback).toBe('allowed');
    expect(report.localhost).toBe('allowed');
    // "[::1]" is no valid source in WebKitGTK.
    expect(report.ipv6Loopback).toBe('refused');
    // a worker file of the app's origin starts and loads another of its scripts
    expect(report.worker).toBe(42);
    expect(pings).toEqual([`127.0.0.1:${port} morvane://localhost`, `localhost:${port} morvane://localhost`]);
    expect(report.violations).toEqual([
      { directive: 'script-src-elem', blocked: 'inline' },
      { directive: 'script-src', blocked: 'eval' },
      { directive: 'script-src', blocked: 'eval' },
      { directive: 'connect-src', blocked: 'https://unlisted.example.com/data' },
      { directive: 'connect-src', blocked: `http://[::1]:${port}/ping` },
    ]);
    harness.child.kill('SIGTERM');
    expect(await harness.exited).toEqual({ code: 0, signal: null });
  });
});
