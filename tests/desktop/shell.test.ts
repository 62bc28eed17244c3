import { execFileSync } from 'node:child_process';
import { afterAll, beforeAll, describe, expect, test } from 'vitest';

import type { Json } from '../support/json';
import { testBin } from '../support/paths';
import { start, tempDir, type Spawned } from '../support/process';

describe('desktop shell bridge', () => {
  const home = tempDir();
  let harness: Spawned;
  let report: Record<string, Json>;

  beforeAll(async () => {
    harness = start(testBin('morvane-shell-harness'), [], {
      env: { ...process.env, HOME: home.dir, XDG_DATA_HOME: `${home.dir}/data` },
    });
    const line = await harness.waitForLine(/^REPORT /, 30_000);
    report = JSON.parse(line.slice('REPORT '.length));
  });

  afterAll(() => {
    harness?.child.kill('SIGKILL');
    home.remove();
  });

  test('commands resolve with their value and reject with the plain message', () => {
    expect(report.echo).toEqual({ ok: true, value: { text: 'olá "x"', n: 5 } });
    expect(report.noArgs).toEqual({ ok: true, value: {} });
    expect(report.fail).toEqual({ ok: false, error: 'Falha de teste: "aspas"\nlinha', type: 'string' });
    expect(report.worker).toEqual({ ok: true, value: 'from worker' });
    expect(report.dropped).toEqual({ ok: false, error: 'Command drop ended without an answer', type: 'string' });
  });

  test('bad calls are rejected, never left hanging', () => {
    expect(report.unknown).toEqual({ ok: false, error: 'Command Echo not found', type: 'string' });
    expect(report.platformDenied.error).toBe('Command window.set_title not allowed by ACL');
    expect(report.malformed.value).toEqual({ ok: false, error: 'malformed bridge message' });
    expect(report.notText.value).toEqual({ ok: false, error: 'malformed bridge message' });
    expect(report.forged.value).toEqual({ ok: false, error: 'Command echo not allowed by ACL' });
    expect(report.frame).not.toEqual({ ok: true, value: {} });
  });

  test('platform commands and native events', () => {
    expect(report.version).toEqual({ ok: true, value: '9.9.9-test' });
    expect(report.listen.ok).toBe(true);
    expect(report.event).toEqual({ text: 'a"b\'c\n</script>\u2028ção', n: 1 });
    expect(report.unlisten).toEqual({ ok: true, value: null });
    expect(report.eventsAfterUnlisten).toBe(1);
  });

  test('the window has its title and size, and SIGTERM closes it with exit code 0', async () => {
    const info = execFileSync('xwininfo', ['-name', 'Morvane'], { encoding: 'utf8' });
    expect(info).toMatch(/Width: 1100/);
    expect(info).toMatch(/Height: 720/);
    harness.child.kill('SIGTERM');
    expect(await harness.exited).toEqual({ code: 0, signal: null });
  });
});
