import { readdirSync, readFileSync, rmSync, statSync, writeFileSync, existsSync } from 'node:fs';
import path from 'node:path';
import { afterEach, describe, expect, test } from 'vitest';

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

// One run of the development build with its page driven by the test.
async function openApp(home: string, keyring: boolean, extraEnv: NodeJS.ProcessEnv = {}) {
  const driver = await startBridgeDriver();
  cleanups.push(driver.close);
  const env = hostEnv(home, extraEnv);
  const app = keyring
    ? startInKeyringSession(testBin('morvane-dev'), [], env)
    : { ...start(testBin('morvane-dev'), [], { env }), pid: undefined };
  const pid = app.pid ? await app.pid : app.child.pid!;
  // The program, not the session, is ended: dbus-run-session then ends
  // its bus, and with it the keyring daemon.
  cleanups.push(async () => {
    try {
      process.kill(pid, 'SIGKILL');
    } catch {}
    await app.exited;
  });
  return {
    driver,
    async close() {
      process.kill(pid, 'SIGTERM');
      expect(await app.exited).toEqual({ code: 0, signal: null });
    },
  };
}

async function store(driver: BridgeDriver, key: string, value: string) {
  return driver.invoke('secure_store_secret', { key, value });
}

describe('the protected secret store, from the page', () => {
  test('stores, reads and deletes secrets in private files that do not hold them', async () => {
    const home = tempDir();
    cleanups.push(home.remove);
    const { driver, close } = await openApp(home.dir, true);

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
    const surrogate = await driver.run(`return bridge.invoke('secure_store_secret', { key: 'lone', value: 'a\\uD800b' });`);
    expect(surrogate).toEqual({ ok: false, error: 'malformed bridge message' });
    expect(readdirSync(storeDir(home.dir)).sort()).toEqual(['gemini_keys.bin', 'odd.bin']);
    await close();
  });

  test('without a Secret Service nothing is stored; a changed file or another keyring does not open', async () => {
    const home = tempDir();
    cleanups.push(home.remove);
    const noBus = await openApp(home.dir, false, { DBUS_SESSION_BUS_ADDRESS: 'unix:path=/nonexistent/bus' });
    const refused = await store(noBus.driver, 'gemini_keys', '["k1"]');
    expect(refused.ok).toBe(false);
    expect(String((refused as { error: unknown }).error)).toMatch(/^Falha ao proteger segredo no Windows: ./);
    expect(existsSync(storeDir(home.dir))).toBe(false);
    await noBus.close();
    await noBus.driver.close();

    const first = await openApp(home.dir, true);
    expect(await store(first.driver, 'gemini_keys', '["k1"]')).toEqual({ ok: true, value: null });
    expect(await store(first.driver, 'other', 'v')).toEqual({ ok: true, value: null });
    await first.close();
    await first.driver.close();

    const file = path.join(storeDir(home.dir), 'gemini_keys.bin');
    const tampered = readFileSync(file);
    tampered[tampered.length - 1] ^= 1;
    writeFileSync(file, tampered);
    const second = await openApp(home.dir, true);
    expect(await second.driver.invoke('secure_read_secret', { key: 'gemini_keys' })).toEqual({
      ok: false,
      error: 'Falha ao abrir segredo protegido no Windows: o conteudo foi alterado ou protegido por outra chave',
    });
    expect(readFileSync(file)).toEqual(tampered);
    expect(await second.driver.invoke('secure_read_secret', { key: 'other' })).toEqual({ ok: true, value: 'v' });
    await second.close();
    await second.driver.close();

    // A new keyring in place of the old one.
    rmSync(path.join(home.dir, 'data', 'keyrings'), { recursive: true });
    const third = await openApp(home.dir, true);
    expect(await third.driver.invoke('secure_read_secret', { key: 'other' })).toEqual({
      ok: false,
      error: 'Falha ao abrir segredo protegido no Windows: a chave que protege os segredos nao esta no chaveiro do usuario',
    });
    expect(existsSync(path.join(storeDir(home.dir), 'other.bin'))).toBe(true);
    await third.close();
  });
});
