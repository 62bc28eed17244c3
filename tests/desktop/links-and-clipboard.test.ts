import { spawn, spawnSync } from 'node:child_process';
import { chmodSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { afterEach, describe, expect, test } from 'vitest';

import { startBridgeDriver } from '../support/bridge-driver';
import { testBin } from '../support/paths';
import { start, tempDir } from '../support/process';

const cleanups: (() => unknown)[] = [];
afterEach(async () => {
  while (cleanups.length) await cleanups.pop()!();
});

async function openApp(env: NodeJS.ProcessEnv = {}) {
  const home = tempDir();
  cleanups.push(home.remove);
  const driver = await startBridgeDriver();
  cleanups.push(driver.close);
  // No session bus: these commands need none, and one started on demand
  // for the display would outlive the test.
  const app = start(testBin('morvane-dev'), [], {
    env: {
      ...process.env,
      HOME: home.dir,
      XDG_DATA_HOME: path.join(home.dir, 'data'),
      DBUS_SESSION_BUS_ADDRESS: 'unix:path=/nonexistent/bus',
      ...env,
    },
  });
  cleanups.push(() => app.child.kill('SIGKILL'));
  return {
    driver,
    async close() {
      app.child.kill('SIGTERM');
      expect(await app.exited).toEqual({ code: 0, signal: null });
    },
  };
}

// A stand-in for xdg-open, alone on the PATH: it records its arguments
// one per line in a file per run, waits until the test opens its gate
// when there is one, and exits with the code the test chose.
function fakeOpener() {
  const dir = tempDir('morvane-opener-');
  cleanups.push(dir.remove);
  const opener = path.join(dir.dir, 'xdg-open');
  writeFileSync(
    opener,
    `#!/bin/sh
run=$(/bin/mktemp "${dir.dir}/run-XXXXXX")
printf '%s\\n' "$#" "$@" > "$run"
if [ -e "${dir.dir}/gate" ]; then
  while [ ! -e "${dir.dir}/gate-open" ]; do /bin/sleep 0.05; done
fi
exit $(/bin/cat "${dir.dir}/exit-code")
`,
  );
  chmodSync(opener, 0o755);
  writeFileSync(path.join(dir.dir, 'exit-code'), '0');
  return {
    path: dir.dir,
    runs: () =>
      readdirSync(dir.dir)
        .filter((name) => name.startsWith('run-'))
        .map((name) => readFileSync(path.join(dir.dir, name), 'utf8')),
    exitWith: (code: number) => writeFileSync(path.join(dir.dir, 'exit-code'), String(code)),
    remove: () => rmSync(opener),
    // A gate that a run waits at until it is opened.
    addGate() {
      writeFileSync(path.join(dir.dir, 'gate'), '');
      const open = () => writeFileSync(path.join(dir.dir, 'gate-open'), '');
      cleanups.push(open);
      return { open };
    },
  };
}

describe('open_external_url', () => {
  test('hands the trimmed link to xdg-open as its one argument, waiting off the main thread', async () => {
    const opener = fakeOpener();
    const gate = opener.addGate();
    const { driver, close } = await openApp({ PATH: opener.path });

    const opening = driver.invoke('open_external_url', { url: '  https://example.com/a b?q=$(id)  ' });
    let settled = false;
    void opening.then(() => (settled = true));
    // The window answers other calls while the opener is still running.
    expect(await driver.invoke('secure_read_secret', { key: 'a/b' })).toEqual({
      ok: false,
      error: 'Identificador de segredo invalido.',
    });
    while (opener.runs().length === 0) await new Promise((resolve) => setTimeout(resolve, 50));
    expect(settled).toBe(false);
    gate.open();
    expect(await opening).toEqual({ ok: true, value: null });
    expect(opener.runs()).toEqual(['1\nhttps://example.com/a b?q=$(id)\n']);
    await close();
  });

  test('refuses bad links before any tool starts and reports a failing or missing tool', async () => {
    const opener = fakeOpener();
    const { driver, close } = await openApp({ PATH: opener.path });
    const invalid = { ok: false, error: 'URL externa invalida para download.' };
    const badCharacters = { ok: false, error: 'URL externa contem caracteres invalidos.' };
    const cases: [string, object][] = [
      ['', invalid],
      ['   ', invalid],
      ['HTTPS://example.com', invalid],
      ['ftp://example.com', invalid],
      ['mailto:a@example.com', invalid],
      ['file:///etc/passwd', invalid],
      ['example.com', invalid],
      ['https://example.com/\ta', badCharacters],
      ['https://example.com/\na', badCharacters],
      ['https://example.com/\u0085a', badCharacters],
      ['https://example.com/\u0000a', badCharacters],
    ];
    for (const [url, answer] of cases) {
      expect(await driver.invoke('open_external_url', { url }), JSON.stringify(url)).toEqual(answer);
    }
    expect(opener.runs()).toEqual([]);

    expect(await driver.invoke('open_external_url', { url: 'http://' })).toEqual({ ok: true, value: null });
    opener.exitWith(1);
    expect(await driver.invoke('open_external_url', { url: 'https://example.com' })).toEqual({
      ok: false,
      error: 'Windows nao conseguiu abrir o link no navegador padrao.',
    });
    opener.remove();
    expect(await driver.invoke('open_external_url', { url: 'https://example.com' })).toEqual({
      ok: false,
      error: 'Falha ao abrir navegador padrao: No such file or directory',
    });
    expect(opener.runs().sort()).toEqual(['1\nhttp://\n', '1\nhttps://example.com\n']);
    await close();
  });
});

// What the display's clipboard offers, asked of its owner as any client
// would; nothing when no one owns it or the owner does not answer.
function clipboardTargets() {
  const asked = spawnSync('xclip', ['-o', '-selection', 'clipboard', '-t', 'TARGETS'], {
    encoding: 'utf8',
    timeout: 5_000,
  });
  return asked.status === 0 ? asked.stdout.split('\n') : [];
}

// Puts bytes on the display's clipboard through xclip, which stays to
// serve them until it is ended. It says it is serving before its claim
// has reached the display, so the clipboard itself is asked until it
// offers them, and until it is empty again once xclip has ended.
async function putOnClipboard(bytes: Buffer) {
  const xclip = spawn('xclip', ['-quiet', '-selection', 'clipboard', '-t', 'UTF8_STRING'], {
    stdio: ['pipe', 'ignore', 'ignore'],
  });
  const exited = new Promise((resolve) => xclip.on('exit', resolve));
  xclip.stdin!.end(bytes);
  const clear = async () => {
    xclip.kill('SIGTERM');
    await exited;
    await expect.poll(clipboardTargets).toEqual([]);
  };
  cleanups.push(clear);
  await expect.poll(clipboardTargets).toContain('UTF8_STRING');
  return clear;
}

describe('read_clipboard_text', () => {
  test('answers the clipboard text as it is, with bytes that are not UTF-8 replaced', async () => {
    const { driver, close } = await openApp();
    expect(await driver.invoke('read_clipboard_text')).toEqual({ ok: true, value: '' });
    const cases: [Buffer, string][] = [
      [Buffer.from('  two\nlines\n'), '  two\nlines\n'],
      [Buffer.from('olá 😀'), 'olá 😀'],
      [Buffer.from([0x63, 0x61, 0x66, 0xe9, 0x20, 0xe2, 0x82, 0x20, 0xff, 0x6b]), 'caf\uFFFD \uFFFD \uFFFDk'],
    ];
    for (const [bytes, text] of cases) {
      const clear = await putOnClipboard(bytes);
      expect(await driver.invoke('read_clipboard_text'), text).toEqual({ ok: true, value: text });
      await clear();
    }
    expect(await driver.invoke('read_clipboard_text')).toEqual({ ok: true, value: '' });

    // The page itself owns the clipboard: reading it must not wait on the
    // main thread for an answer that only the main thread can give.
    const copied = await driver.run(`return navigator.clipboard.writeText('  do próprio app\\n')
      .then(() => bridge.invoke('read_clipboard_text'));`);
    expect(copied).toEqual({ ok: true, value: '  do próprio app\n' });
    await close();
  });
});
