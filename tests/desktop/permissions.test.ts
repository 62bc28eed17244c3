import { execFileSync } from 'node:child_process';
import { describe, expect, test } from 'vitest';

import { probeInRealWindow } from '../support/probe-host';

// What a page of the window "main" may call of the shell's own commands,
// with the real shell and the real permission table.
describe('the window’s command permissions in the real window', () => {
  const run = probeInRealWindow('permissions', { DBUS_SESSION_BUS_ADDRESS: 'unix:path=/nonexistent' });

  test('a command outside the grant is refused and the title stays', () => {
    expect(run.report.calls['window.set_title']).toEqual({
      ok: false,
      error: 'Command window.set_title not allowed by ACL',
      type: 'string',
    });
    expect(run.report.calls['log.log']).toEqual({
      ok: false,
      error: 'Command log.log not allowed by ACL',
      type: 'string',
    });
    const name = execFileSync('xprop', ['-id', windowId('Morvane'), 'WM_NAME'], { encoding: 'utf8' });
    expect(name.trim()).toBe('WM_NAME(STRING) = "Morvane"');
    expect(() => windowId('Título trocado pela página')).toThrow();
  });

  test('granted commands without a handler are not found, devtools included', () => {
    expect(run.report.calls['webview.internal_toggle_devtools']).toEqual({
      ok: false,
      error: 'Command webview.internal_toggle_devtools not found',
      type: 'string',
    });
    expect(run.report.calls['window.title']).toEqual({
      ok: false,
      error: 'Command window.title not found',
      type: 'string',
    });
  });

  test('the version query is allowed', () => {
    expect(run.report.calls['app.version']).toEqual({ ok: true, value: '1.0.3-beta.15' });
    expect(run.report.version).toEqual({ ok: true, value: '1.0.3-beta.15' });
  });
});

function windowId(name: string): string {
  const info = execFileSync('xwininfo', ['-name', name], { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] });
  return /Window id: (0x[0-9a-f]+)/.exec(info)![1];
}
