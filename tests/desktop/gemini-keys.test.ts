// The Gemini keys in the real window: a test build of the interface whose
// Gemini origin is the stand-in, on the development origin, in the
// development host with a private keyring. Two keys saved in the dialog
// survive a restart in the protected store and nowhere else in the clear.
import { existsSync, readdirSync, readFileSync, statSync } from 'node:fs';
import path from 'node:path';
import { expect, test } from 'vitest';

import { devHostScenariosForFile } from '../support/dev-host-scenario';
import { tempDir } from '../support/process';

const devHost = devHostScenariosForFile();
const { cleanups, runApp } = devHost;

const KEYS = ['AIzaSyDesktopOne-0123456789abcdefghijkl', 'AIzaSyDesktopTwo-mnopqrstuvwxyz987654321'];

// Runs in the page: small helpers for the two scenarios below.
const pageHelpers = `
  const button = (root, text) => [...root.querySelectorAll('button')].find((b) => b.textContent.trim() === text || b.getAttribute('aria-label') === text);
  const keyDot = () => document.querySelector('header [role="img"]')?.getAttribute('aria-label');
  const settledDot = () => until(() => keyDot() && keyDot() !== 'Verificando API' && keyDot(), 'the key status');
  const openDialog = async () => {
    [...document.querySelectorAll('header button')].find((b) => b.textContent.includes('Configurações')).click();
    return until(() => document.querySelector('[role="dialog"]'), 'the key dialog');
  };
  const geminiTile = async () => {
    const chip = document.querySelector('header button[aria-controls="runtime-details-panel"]');
    if (chip.getAttribute('aria-expanded') !== 'true') chip.click();
    const tile = await until(() => [...document.querySelectorAll('#runtime-details-panel p')].find((p) => p.textContent === 'Gemini'), 'the Gemini tile');
    return tile.nextElementSibling.textContent;
  };
  const databaseKeys = () => new Promise((resolve) => {
    const request = indexedDB.open('morvane_db');
    request.onerror = () => resolve('no database');
    request.onsuccess = () => {
      const names = [...request.result.objectStoreNames];
      if (!names.includes('gemini_keys')) return resolve('no store');
      const read = request.result.transaction('gemini_keys').objectStore('gemini_keys').get('keys');
      read.onsuccess = () => resolve(read.result === undefined ? null : read.result);
    };
  });
`;

const saveScenario = `
  ${pageHelpers}
  const before = await settledDot();
  const dialog = await openDialog();
  const area = await until(() => dialog.querySelector('#gemini-api-keys'), 'the key field');
  Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, 'value').set.call(area, ${JSON.stringify(KEYS.join(',\n '))});
  area.dispatchEvent(new Event('input', { bubbles: true }));
  button(dialog, 'Adicionar chaves').click();
  await until(() => dialog.querySelectorAll('li').length === 2, 'two listed keys');
  const listed = [...dialog.querySelectorAll('li')].map((item) => item.textContent);
  const field = { autocomplete: area.getAttribute('autocomplete'), spellcheck: area.getAttribute('spellcheck'), value: area.value };
  // "Salvar" waits for the stored list, which the host reads on a worker
  (await until(() => !button(dialog, 'Salvar').disabled && button(dialog, 'Salvar'), 'the stored list loaded')).click();
  await until(() => !document.querySelector('[role="dialog"]'), 'the dialog closed');
  await until(() => keyDot() === 'API configurada', 'a configured key');
  post({ before, listed, field, after: keyDot(), tile: await geminiTile(), database: await databaseKeys(), html: document.documentElement.outerHTML });
`;

const restartScenario = `
  ${pageHelpers}
  const status = await settledDot();
  const dialog = await openDialog();
  await until(() => dialog.querySelectorAll('li').length > 0, 'the stored keys');
  const listed = [...dialog.querySelectorAll('li')].map((item) => item.textContent);
  button(dialog, 'Cancelar').click();
  await until(() => !document.querySelector('[role="dialog"]'), 'the dialog closed');
  // closing checks the key again
  await until(() => keyDot() === 'API configurada', 'a configured key');
  post({ status, listed, tile: await geminiTile(), database: await databaseKeys(), html: document.documentElement.outerHTML });
`;

// Every file under a folder, for the search of the keys' text.
function filesUnder(dir: string): string[] {
  if (!existsSync(dir)) return [];
  return readdirSync(dir).flatMap((name) => {
    const file = path.join(dir, name);
    return statSync(file).isDirectory() ? filesUnder(file) : [file];
  });
}

// One run of the development host on the test build, with `scenario`
// injected into its page; answers what the page reported.
test('two keys saved in the dialog are listed again after a restart, and only the protected store holds them, sealed', async () => {
  const home = tempDir();
  cleanups.push(home.remove);

  const saved = await runApp(home.dir, saveScenario);
  expect(saved.crashed).toBeUndefined();
  expect(saved.before).toBe('API não configurada');
  expect(saved.listed).toEqual(['AIzaSyDe...ijkl', 'AIzaSyDe...4321']);
  expect(saved.field).toEqual({ autocomplete: 'off', spellcheck: 'false', value: '' });
  expect(saved.after).toBe('API configurada');
  expect(saved.tile).toBe('Configurado');
  expect(saved.database).toBeNull();

  const restarted = await runApp(home.dir, restartScenario);
  expect(restarted.crashed).toBeUndefined();
  expect(restarted.status).toBe('API configurada');
  expect(restarted.listed).toEqual(['AIzaSyDe...ijkl', 'AIzaSyDe...4321']);
  expect(restarted.tile).toBe('Configurado');
  expect(restarted.database).toBeNull();

  // the stand-in saw the keys only in their header, from the page's origin
  const log = await devHost.standin.log();
  expect(log.length).toBeGreaterThanOrEqual(2);
  for (const entry of log) {
    expect(entry).toMatchObject({ method: 'GET', path: '/v1beta/models', query: {}, origin: 'http://127.0.0.1:1420' });
    expect(entry.key).toBe(KEYS[0]);
  }

  const data = path.join(home.dir, 'data');
  const sealed = path.join(data, 'com.morvane.desktop', 'secure-storage', 'gemini_keys.bin');
  expect(existsSync(sealed)).toBe(true);
  const files = filesUnder(data);
  expect(files.length).toBeGreaterThan(1);
  for (const file of files) {
    const bytes = readFileSync(file);
    for (const whole of KEYS) {
      expect(bytes.includes(whole), `${path.relative(home.dir, file)} holds a key`).toBe(false);
      expect(bytes.includes(Buffer.from(whole, 'utf16le')), `${path.relative(home.dir, file)} holds a key`).toBe(false);
    }
  }
  for (const html of [saved.html, restarted.html]) for (const whole of KEYS) expect(html).not.toContain(whole);
}, 240_000);
