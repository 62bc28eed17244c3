import { readdirSync, readFileSync, rmSync, statSync, writeFileSync, existsSync } from 'node:fs';
import path from 'node:path';
import { afterAll, afterEach, beforeAll, describe, expect, test } from 'vitest';

import { startBridgeDriver, type BridgeDriver } from '../support/bridge-driver';
import { startInKeyringSession } from '../support/keyring';
import { testBin } from '../support/paths';
import { start, tempDir } from '../support/process';

const cleanups: (() => unknown)[] = [];
afterEach(async () => {
  while (cleanups.length) await cleanups.pop()!();
});

function hostEnv(home: string, extra: NodeJS.ProcessEnv = {}) {
  return { ...process.env, HOME: home, XDG_DATA_HOME: path.join(home, 'data'), ...extra };
}

const storeDir = (home: string) => path.join(home, 'data', 'com.morvane.desktop', 'secure-storage');
const invalidKey = { ok: false, error: 'Identificador de segredo invalido.' };
const protectFailure = 'Falha ao proteger segredo no Windows: ';
const openFailure = 'Falha ao abrir segredo protegido no Windows: ';

// Each part of a start is bounded: the page coming up with the bridge, and
// the app ending. A part that overruns fails the test saying which, rather
// than running into the test's limit.
const START_PART_LIMIT_MS = 60_000;

// A call's answer, or "no answer" once `ms` have passed.
function within<T>(ms: number, call: Promise<T>): Promise<T | 'no answer'> {
  return Promise.race([call, new Promise<'no answer'>((resolve) => setTimeout(() => resolve('no answer'), ms))]);
}

// One run of the development build with its page driven by the test; with
// no keyring, the session bus cannot be reached either.
async function openApp(home: string, keyring: 'unlocked' | 'by-activation' | 'none', extraEnv: NodeJS.ProcessEnv = {}) {
  const driver = await startBridgeDriver();
  cleanups.push(driver.close);
  const env = hostEnv(home, extraEnv);
  const app =
    keyring === 'none'
      ? {
          ...start(testBin('morvane-dev'), [], {
            env: { ...env, DBUS_SESSION_BUS_ADDRESS: 'unix:path=/nonexistent/bus' },
          }),
          pid: undefined,
          runtimeDir: undefined,
        }
      : startInKeyringSession(testBin('morvane-dev'), [], env, keyring);
  const pid = app.pid ? await app.pid : app.child.pid!;
  // The program, not the session, is ended: dbus-run-session then ends
  // its bus, and with it the keyring daemon.
  cleanups.push(async () => {
    try {
      process.kill(pid, 'SIGKILL');
    } catch {
      // it has already ended
    }
    await app.exited;
  });
  if ((await within(START_PART_LIMIT_MS, driver.loaded)) === 'no answer')
    throw new Error(`the page did not come up within ${START_PART_LIMIT_MS} ms:\n${app.lines.join('\n')}`);
  return {
    driver,
    runtimeDir: app.runtimeDir,
    async close() {
      process.kill(pid, 'SIGTERM');
      expect(await within(START_PART_LIMIT_MS, app.exited)).toEqual({ code: 0, signal: null });
      // The next start's page takes the port.
      await driver.close();
    },
  };
}

// Processes of the keyring's password dialog that run in a session.
function promptsIn(runtimeDir: string): number[] {
  const found: number[] = [];
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      if (!readFileSync(`/proc/${entry}/comm`, 'utf8').startsWith('gcr-prompter')) continue;
      if (readFileSync(`/proc/${entry}/environ`, 'utf8').includes(`XDG_RUNTIME_DIR=${runtimeDir}\0`))
        found.push(Number(entry));
    } catch {
      // gone since the folder was read, or not ours to read
    }
  }
  return found;
}

async function store(driver: BridgeDriver, key: string, value: string) {
  return driver.invoke('secure_store_secret', { key, value });
}

describe('the protected secret store, from the page', () => {
  test('stores, reads and deletes secrets in private files that do not hold them', async () => {
    const home = tempDir();
    cleanups.push(home.remove);
    const { driver, close } = await openApp(home.dir, 'unlocked');

    for (const key of ['', 'k'.repeat(65), 'a/b', 'a\\b', 'a b', 'ç']) {
      expect(await store(driver, key, 'v'), key).toEqual(invalidKey);
      expect(await driver.invoke('secure_read_secret', { key }), key).toEqual(invalidKey);
      expect(await driver.invoke('secure_delete_secret', { key }), key).toEqual(invalidKey);
    }
    expect(existsSync(storeDir(home.dir))).toBe(false);

    expect(await store(driver, 'gemini_keys', '["k1"]')).toEqual({ ok: true, value: null });
    const file = path.join(storeDir(home.dir), 'gemini_keys.bin');
    expect(statSync(file).mode & 0o777).toBe(0o600);
    expect(statSync(storeDir(home.dir)).mode & 0o777).toBe(0o700);
    expect(readFileSync(file).includes('["k1"]')).toBe(false);
    expect(await driver.invoke('secure_read_secret', { key: 'gemini_keys' })).toEqual({ ok: true, value: '["k1"]' });
    expect(await driver.invoke('secure_read_secret', { key: 'never_stored' })).toEqual({ ok: true, value: null });

    expect(await store(driver, 'empty', '')).toEqual({ ok: true, value: null });
    expect(await driver.invoke('secure_read_secret', { key: 'empty' })).toEqual({ ok: true, value: '' });
    expect(await driver.invoke('secure_delete_secret', { key: 'empty' })).toEqual({ ok: true, value: null });
    expect(await driver.invoke('secure_delete_secret', { key: 'empty' })).toEqual({ ok: true, value: null });
    expect(await driver.invoke('secure_read_secret', { key: 'empty' })).toEqual({ ok: true, value: null });

    // Any content comes back whole; what JSON cannot carry is refused.
    const odd = 'a\u0000b\u2028</script>"\'olá😀'.repeat(3) + 'x'.repeat(4_000_000);
    expect(await store(driver, 'odd', odd)).toEqual({ ok: true, value: null });
    const back = await driver.invoke('secure_read_secret', { key: 'odd' });
    expect(back.ok && back.value === odd).toBe(true);
    const surrogate = await driver.run(
      `return bridge.invoke('secure_store_secret', { key: 'lone', value: 'a\\uD800b' });`,
    );
    expect(surrogate).toEqual({ ok: false, error: 'malformed bridge message' });
    expect(readdirSync(storeDir(home.dir)).sort()).toEqual(['gemini_keys.bin', 'odd.bin']);
    await close();
  });

  test('without a Secret Service nothing is stored', async () => {
    const home = tempDir();
    cleanups.push(home.remove);
    const noBus = await openApp(home.dir, 'none');
    const refused = await store(noBus.driver, 'gemini_keys', '["k1"]');
    expect(refused.ok).toBe(false);
    expect(String((refused as { error: unknown }).error)).toMatch(/^Falha ao proteger segredo no Windows: ./);
    expect(existsSync(storeDir(home.dir))).toBe(false);
    await noBus.close();
  });

  test('a missing keyring is refused at once, with no password dialog', async () => {
    const home = tempDir();
    cleanups.push(home.remove);
    // No keyring at all: the daemon would make one and ask for its password.
    // "At once": the three calls would take 15 s if they sat out the
    // keyring's 5 s limit, however fast the machine.
    const missing = await openApp(home.dir, 'by-activation');
    const began = Date.now();
    for (let call = 0; call < 3; call++) {
      expect(await within(10_000, store(missing.driver, 'gemini_keys', '["k1"]'))).toEqual({
        ok: false,
        error: `${protectFailure}o usuario nao tem um chaveiro padrao`,
      });
    }
    expect(Date.now() - began).toBeLessThan(15_000);
    expect(promptsIn(missing.runtimeDir!)).toEqual([]);
    expect(existsSync(storeDir(home.dir))).toBe(false);
    await missing.close();
  });

  // Each test below starts the app once, in a home whose secrets one run
  // sealed under the login keyring; the last one replaces the keyring.
  describe('secrets sealed under the login keyring', () => {
    const home = tempDir();
    const file = path.join(storeDir(home.dir), 'gemini_keys.bin');
    let sealed: Buffer;
    beforeAll(async () => {
      const first = await openApp(home.dir, 'unlocked');
      expect(await store(first.driver, 'gemini_keys', '["k1"]')).toEqual({ ok: true, value: null });
      expect(await store(first.driver, 'other', 'v')).toEqual({ ok: true, value: null });
      await first.close();
      sealed = readFileSync(file);
    });
    afterAll(async () => {
      while (cleanups.length) await cleanups.pop()!();
      home.remove();
    });

    test('a locked keyring is refused at once, with no password dialog, and the app still ends', async () => {
      // The login keyring exists but nothing unlocked it.
      const locked = await openApp(home.dir, 'by-activation');
      const lockedRead = { ok: false, error: `${openFailure}o chaveiro do usuario esta bloqueado` };
      let began = Date.now();
      expect(await within(10_000, locked.driver.invoke('secure_read_secret', { key: 'gemini_keys' }))).toEqual(
        lockedRead,
      );
      expect(await within(10_000, store(locked.driver, 'gemini_keys', '["k2"]'))).toEqual({
        ok: false,
        error: `${protectFailure}o chaveiro do usuario esta bloqueado`,
      });
      expect(await within(10_000, locked.driver.invoke('secure_read_secret', { key: 'gemini_keys' }))).toEqual(
        lockedRead,
      );
      expect(Date.now() - began).toBeLessThan(15_000);
      expect(promptsIn(locked.runtimeDir!)).toEqual([]);
      expect(readFileSync(file)).toEqual(sealed);
      // A call left behind on the keyring does not hold the app's exit.
      began = Date.now();
      await locked.close();
      expect(Date.now() - began).toBeLessThan(15_000);
    });

    test('a changed file does not open; the other secrets still do', async () => {
      const tampered = Buffer.from(sealed);
      tampered[tampered.length - 1] ^= 1;
      writeFileSync(file, tampered);
      const app = await openApp(home.dir, 'unlocked');
      expect(await app.driver.invoke('secure_read_secret', { key: 'gemini_keys' })).toEqual({
        ok: false,
        error: `${openFailure}o conteudo foi alterado ou protegido por outra chave`,
      });
      expect(readFileSync(file)).toEqual(tampered);
      expect(await app.driver.invoke('secure_read_secret', { key: 'other' })).toEqual({ ok: true, value: 'v' });
      await app.close();
    });

    test('under another keyring a sealed secret does not open', async () => {
      rmSync(path.join(home.dir, 'data', 'keyrings'), { recursive: true });
      const app = await openApp(home.dir, 'unlocked');
      expect(await app.driver.invoke('secure_read_secret', { key: 'other' })).toEqual({
        ok: false,
        error: `${openFailure}a chave que protege os segredos nao esta no chaveiro do usuario`,
      });
      expect(existsSync(path.join(storeDir(home.dir), 'other.bin'))).toBe(true);
      await app.close();
    });
  });
});
