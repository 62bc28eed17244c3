import { execFileSync } from 'node:child_process';
import { afterAll, beforeAll, describe, expect, test } from 'vitest';

import { startDevServer } from '../support/dev-server';
import { testBin } from '../support/paths';
import { start, tempDir, type Spawned } from '../support/process';
import { buildTestPages, folderRoutes } from '../support/test-pages';

// What a page of the window "main" may call of the shell's own commands,
// with the real shell and the real permission table.
describe('the window’s command permissions in the real window', () => {
  const home = tempDir();
  let host: Spawned;
  let server: Awaited<ReturnType<typeof startDevServer>>;
  let report: Record<string, any>;

  beforeAll(async () => {
    server = await startDevServer('', folderRoutes(await buildTestPages()));
    host = start(testBin('morvane-bridge-probe-host'), ['http://127.0.0.1:1420/probe.html?scenario=permissions'], {
      env: { ...process.env, HOME: home.dir, XDG_DATA_HOME: `${home.dir}/data`, DBUS_SESSION_BUS_ADDRESS: 'unix:path=/nonexistent' },
    });
    report = await server.reports;
    // Port 1420 is shared by the machine's test runs: the server may wait for it.
  }, 180_000);

  afterAll(async () => {
    host?.child.kill('SIGKILL');
    await server?.close();
    home.remove();
  });

  test('a command outside the grant is refused and the title stays', () => {
    expect(report.calls['window.set_title']).toEqual({ ok: false, error: 'Command window.set_title not allowed by ACL', type: 'string' });
    expect(report.calls['log.log']).toEqual({ ok: false, error: 'Command log.log not allowed by ACL', type: 'string' });
    const name = execFileSync('xprop', ['-id', windowId('Morvane'), 'WM_NAME'], { encoding: 'utf8' });
    expect(name.trim()).toBe('WM_NAME(STRING) = "Morvane"');
    expect(() => windowId('Título trocado pela página')).toThrow();
  });

  test('granted commands without a handler are not found, devtools included', () => {
    expect(report.calls['webview.internal_toggle_devtools']).toEqual({ ok: false, error: 'Command webview.internal_toggle_devtools not found', type: 'string' });
    expect(report.calls['window.title']).toEqual({ ok: false, error: 'Command window.title not found', type: 'string' });
  });

  test('the version query is allowed', () => {
    expect(report.calls['app.version']).toEqual({ ok: true, value: '1.0.3-beta.15' });
    expect(report.version).toEqual({ ok: true, value: '1.0.3-beta.15' });
  });
});

function windowId(name: string): string {
  const info = execFileSync('xwininfo', ['-name', name], { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] });
  return /Window id: (0x[0-9a-f]+)/.exec(info)![1];
}
