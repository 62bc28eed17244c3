// The Gemini keys in Chromium: the app's files as the host serves them, the
// real Gemini origin routed to the Gemini stand-in, the protected store kept
// by the stand-in bridge, the browser database real.
import path from 'node:path';
import type { Page } from 'playwright-core';
import { describe, expect, test } from 'vitest';

import { appInChromium } from '../support/app-in-chromium';
import { geminiStandinForFile, newStandinPage } from '../support/gemini-standin';
import { buildDir } from '../support/paths';
import { addStandinBridge } from '../support/standin-bridge';

declare global {
  interface Window {
    // every text the key list showed
    __keyListTexts: Set<string>;
  }
}

const session = appInChromium();
const shots = path.join(buildDir, 'screenshots');
const gemini = geminiStandinForFile();

const key = (n: number) => `AIzaSyBrowser${n}-0123456789abcdefghijklmn`;

interface OpenOptions {
  theme?: 'light' | 'dark';
  // inside the app: a stand-in bridge with these secrets; outside: none
  secrets?: Record<string, string> | null;
  // entries of the browser database before the app's first load
  seed?: { keys?: unknown; rotation?: unknown };
  // deletes of the database's key list that fail before one succeeds
  failingKeyDeletes?: number;
}

async function openApp({ theme = 'light', secrets = {}, seed, failingKeyDeletes = 0 }: OpenOptions = {}) {
  const page = await newStandinPage(session.browser, gemini.standin, { theme, viewport: { width: 1100, height: 800 } });
  if (secrets) await addStandinBridge(page, { secrets });
  await page.addInitScript((count) => {
    let left = count;
    const remove = IDBObjectStore.prototype.delete;
    IDBObjectStore.prototype.delete = function (this: IDBObjectStore, query: IDBValidKey | IDBKeyRange) {
      if (this.name === 'gemini_keys' && left > 0) {
        left -= 1;
        throw new DOMException('falha simulada do disco', 'UnknownError');
      }
      return remove.call(this, query);
    };
  }, failingKeyDeletes);
  if (seed) {
    // a page of the app's origin that runs no script of the app
    await page.goto(`${session.server.url}/voice-previews/kore.wav`);
    await writeDatabase(page, seed);
  }
  await page.goto(`${session.server.url}/`);
  return page;
}

function writeDatabase(page: Page, seed: { keys?: unknown; rotation?: unknown }) {
  return page.evaluate(
    (seed) =>
      new Promise<void>((resolve, reject) => {
        const request = indexedDB.open('morvane_db', 2);
        request.onupgradeneeded = () => {
          request.result.createObjectStore('gemini_keys');
          request.result.createObjectStore('app_data');
        };
        request.onerror = () => reject(request.error);
        request.onsuccess = () => {
          const transaction = request.result.transaction(['gemini_keys', 'app_data'], 'readwrite');
          if (seed.keys !== undefined) transaction.objectStore('gemini_keys').put(seed.keys, 'keys');
          if (seed.rotation !== undefined)
            transaction.objectStore('app_data').put(seed.rotation, 'gemini_key_rotation_state');
          transaction.oncomplete = () => {
            request.result.close();
            resolve();
          };
        };
      }),
    seed,
  );
}

// What the browser database holds of the keys.
function readDatabase(page: Page) {
  return page.evaluate(
    () =>
      new Promise<{ keys: unknown; rotation: unknown }>((resolve, reject) => {
        const request = indexedDB.open('morvane_db');
        request.onerror = () => reject(request.error);
        request.onsuccess = () => {
          const transaction = request.result.transaction(['gemini_keys', 'app_data']);
          const keys = transaction.objectStore('gemini_keys').get('keys');
          const rotation = transaction.objectStore('app_data').get('gemini_key_rotation_state');
          transaction.oncomplete = () => {
            request.result.close();
            resolve({ keys: keys.result, rotation: rotation.result });
          };
        };
      }),
  );
}

const keyStatus = (page: Page, label: string) => page.locator(`header [role="img"][aria-label="${label}"]`).waitFor();
const secrets = (page: Page) => page.evaluate(() => window.__standin.secrets() as Record<string, string>);
const dialog = (page: Page) => page.getByRole('dialog', { name: 'Configurações do Gemini' });
const openKeyDialog = async (page: Page) => {
  await page.locator('header button', { hasText: 'Configurações' }).click();
  await dialog(page).waitFor();
};
const shownKeys = (page: Page) => dialog(page).getByRole('listitem').allTextContents();
const marks = (page: Page) =>
  dialog(page)
    .getByRole('img')
    .evaluateAll((found) => found.map((mark) => mark.getAttribute('aria-label')));
const message = (page: Page) => dialog(page).locator('[aria-live="polite"]');
async function paste(page: Page, text: string) {
  await dialog(page).getByLabel('Adicionar chaves').fill(text);
  await dialog(page).getByRole('button', { name: 'Adicionar chaves' }).click();
}
async function expectNoKeyOnPage(page: Page, keys: string[]) {
  const html = await page.content();
  for (const whole of keys) expect(html).not.toContain(whole);
}

describe('the key store in the app', () => {
  test('keys the browser database held move into the protected store once; the header and the status panel say the API is configured', async () => {
    const page = await openApp({ seed: { keys: [` ${key(1)} `, key(2), '', key(3)], rotation: { index: 2 } } });
    await keyStatus(page, 'API configurada');
    // the move and the check of the first key may end after the header shows the keys
    await expect.poll(() => secrets(page)).toEqual({ gemini_keys: JSON.stringify([key(1), key(2), key(3)]) });
    await expect.poll(() => readDatabase(page)).toEqual({ keys: undefined, rotation: undefined });
    await expect
      .poll(async () => (await gemini.standin.log()).map((entry) => [entry.method, entry.path, entry.key]))
      .toEqual([['GET', '/v1beta/models', key(1)]]);

    await page.locator('header button[aria-controls="runtime-details-panel"]').click();
    const tile = page.locator('#runtime-details-panel div', { has: page.getByText('Gemini', { exact: true }) }).last();
    await expect.poll(() => tile.locator('p').last().textContent()).toBe('Configurado');
    await page.context().close();
  });

  test('a failed delete of the moved keys is tried again after the next protected load', async () => {
    const page = await openApp({ seed: { keys: [key(1), key(2)] }, failingKeyDeletes: 1 });
    await keyStatus(page, 'API configurada');
    await expect.poll(() => secrets(page)).toEqual({ gemini_keys: JSON.stringify([key(1), key(2)]) });
    expect((await readDatabase(page)).keys).toEqual([key(1), key(2)]);

    await openKeyDialog(page);
    await expect.poll(() => shownKeys(page)).toEqual(['AIzaSyBr...klmn', 'AIzaSyBr...klmn']);
    await expect.poll(async () => (await readDatabase(page)).keys).toBeUndefined();
    await page.context().close();
  });

  test('outside the app the keys live in the browser database', async () => {
    const page = await openApp({ secrets: null });
    await keyStatus(page, 'API não configurada');
    await openKeyDialog(page);
    await paste(page, `${key(1)}\n${key(2)}`);
    await dialog(page).getByRole('button', { name: 'Salvar' }).click();
    await dialog(page).waitFor({ state: 'detached' });
    await keyStatus(page, 'API configurada');
    await expect.poll(async () => (await readDatabase(page)).keys).toEqual([key(1), key(2)]);

    await page.reload();
    await keyStatus(page, 'API configurada');
    await openKeyDialog(page);
    await expect.poll(() => shownKeys(page)).toHaveLength(2);
    await expectNoKeyOnPage(page, [key(1), key(2)]);
    await page.context().close();
  });
});

describe('the key dialog', () => {
  test('paste, test against a refused key and without network, save; the header follows and no key is ever shown whole', async () => {
    const page = await openApp();
    await keyStatus(page, 'API não configurada');
    await openKeyDialog(page);
    await expect(message(page).textContent()).resolves.toBe('');
    await paste(page, `${key(1)}, ${key(2)}\n  ${key(3)}`);
    await paste(page, key(2));
    await expect.poll(() => shownKeys(page)).toHaveLength(3);
    await expectNoKeyOnPage(page, [key(1), key(2), key(3)]);

    await gemini.standin.script({ invalid_keys: [key(2)] });
    await dialog(page).getByRole('button', { name: 'Testar chaves' }).click();
    await expect.poll(() => message(page).textContent()).toBe('Uma ou mais chaves precisam ser revisadas.');
    await expect.poll(() => marks(page)).toEqual(['Chave válida', 'Chave inválida', 'Chave válida']);

    await gemini.standin.script({ faults: [{ route: 'models', fault: 'drop', times: 0 }] });
    await dialog(page).getByRole('button', { name: 'Testar chaves' }).click();
    await expect.poll(() => marks(page)).toEqual(['Chave inválida', 'Chave inválida', 'Chave inválida']);
    expect(await message(page).textContent()).toBe('Uma ou mais chaves precisam ser revisadas.');
    expect(await shownKeys(page)).toHaveLength(3);

    await gemini.standin.reset();
    await dialog(page).getByRole('button', { name: 'Remover chave 2' }).click();
    await dialog(page).getByRole('button', { name: 'Salvar' }).click();
    await dialog(page).waitFor({ state: 'detached' });
    await expect.poll(() => secrets(page)).toEqual({ gemini_keys: JSON.stringify([key(1), key(3)]) });
    await keyStatus(page, 'API configurada');
    // every request carried its key in the header, none in its address
    for (const entry of await gemini.standin.log()) expect(entry.query).toEqual({});
    await page.context().close();
  });

  test('opened while the protected store is slow to answer, the dialog says it is loading, never that no key is configured', async () => {
    const page = await newStandinPage(session.browser, gemini.standin, {
      theme: 'light',
      viewport: { width: 1100, height: 800 },
    });
    await addStandinBridge(page, { secrets: { gemini_keys: JSON.stringify([key(1), key(2)]) }, holdSecretReads: true });
    // every text the key list shows while the store has not answered
    await page.addInitScript(() => {
      const seen = new Set<string>();
      window.__keyListTexts = seen;
      new MutationObserver(() => {
        const list = document.querySelector('[role="dialog"] section[aria-label="Chaves configuradas"]');
        if (list) seen.add(list.textContent ?? '');
      }).observe(document, { subtree: true, childList: true, characterData: true });
    });
    await page.goto(`${session.server.url}/`);
    await openKeyDialog(page);
    await expect.poll(() => page.evaluate(() => window.__standin.heldSecretReads())).toBeGreaterThan(0);
    await expect.poll(() => dialog(page).getByRole('status').textContent()).toBe('Carregando chaves salvas...');
    await page.evaluate(() => window.__standin.releaseSecretReads());
    await expect.poll(() => shownKeys(page)).toHaveLength(2);
    const texts: string[] = await page.evaluate(() => [...window.__keyListTexts]);
    expect(texts.some((text) => text.includes('Nenhuma chave configurada.'))).toBe(false);
    await page.context().close();
  });

  test.each(['light', 'dark'] as const)('screenshot, %s', async (theme) => {
    const page = await openApp({ theme, secrets: { gemini_keys: JSON.stringify([key(1), key(2), key(3)]) } });
    await openKeyDialog(page);
    await expect.poll(() => shownKeys(page)).toHaveLength(3);
    await gemini.standin.script({ invalid_keys: [key(3)] });
    await dialog(page).getByRole('button', { name: 'Testar chaves' }).click();
    await expect.poll(() => marks(page)).toHaveLength(3);
    await dialog(page).getByLabel('Adicionar chaves').fill(key(4));
    await page.screenshot({ path: path.join(shots, `gemini-key-dialog-${theme}.png`) });
    await page.context().close();
  });
});
