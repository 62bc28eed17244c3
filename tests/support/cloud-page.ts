// A cloud page of the app in Chromium, outside the desktop host: keys and
// stored records in the browser database, the real Gemini origin routed to
// the Gemini stand-in, a fake clock, and browser-database failures on
// chosen app_data keys.
import type { Locator, Page } from 'playwright-core';

import type { AppInChromium } from './app-in-chromium';
import { newStandinPage, type GeminiStandin } from './gemini-standin';
import type { Json } from './json';

declare global {
  interface Window {
    // the browser database's own read, and the keys of the writes it refused
    __realGet?: IDBObjectStore['get'];
    __failedWrites: string[];
  }
}

// Stands for a WAV blob of that many seconds (a tone), made in the page:
// stored records hold blobs, which cannot travel from the test.
export const storedWav = (seconds: number) => ({ __wav: seconds });

export interface CloudPageOptions {
  theme?: 'light' | 'dark';
  keys: string[];
  // app_data entries before the page opens; storedWav() marks stand for blobs
  entries?: Record<string, unknown>;
  // local-storage entries before the page opens
  local?: Record<string, string>;
  // app_data keys whose reads or writes fail
  failingReads?: string[];
  failingWrites?: string[];
}

export async function openCloudPage(
  session: AppInChromium,
  standin: GeminiStandin,
  options: CloudPageOptions,
): Promise<Page> {
  const page = await newStandinPage(session.browser, standin, {
    theme: options.theme ?? 'light',
    viewport: { width: 1100, height: 900 },
  });
  await seedCloudPage(page, session.server.url, options);
  return page;
}

// The stored records and the injected failures put into a page of the app
// at `appUrl`, which is then opened on it, under a fake clock.
export async function seedCloudPage(page: Page, appUrl: string, options: CloudPageOptions): Promise<void> {
  const { keys, entries = {}, local = {}, failingReads = [], failingWrites = [] } = options;
  await page.clock.install();
  await page.addInitScript(
    ({ failingReads, failingWrites }) => {
      const { get, put } = IDBObjectStore.prototype;
      window.__realGet = get;
      window.__failedWrites = [];
      IDBObjectStore.prototype.get = function (this: IDBObjectStore, key: IDBValidKey) {
        if (this.name === 'app_data' && failingReads.includes(String(key)))
          throw new DOMException('leitura recusada', 'UnknownError');
        return get.call(this, key);
      };
      IDBObjectStore.prototype.put = function (this: IDBObjectStore, value: unknown, key?: IDBValidKey) {
        if (this.name === 'app_data' && failingWrites.includes(String(key))) {
          window.__failedWrites.push(String(key));
          throw new DOMException('disco cheio', 'QuotaExceededError');
        }
        return put.call(this, value, key);
      };
    },
    { failingReads, failingWrites },
  );
  // a page of the app's origin that runs no script of the app
  await page.goto(`${appUrl}/voice-previews/kore.wav`);
  await page.evaluate(
    ({ keys, entries, local }) => {
      // 24 kHz mono 16-bit, a 440 Hz tone, as the pipeline writes it
      const wav = (seconds: number) => {
        const samples = Math.round(24_000 * seconds);
        const bytes = new DataView(new ArrayBuffer(44 + samples * 2));
        const text = (at: number, value: string) =>
          [...value].forEach((char, i) => bytes.setUint8(at + i, char.charCodeAt(0)));
        text(0, 'RIFF');
        bytes.setUint32(4, 36 + samples * 2, true);
        text(8, 'WAVEfmt ');
        bytes.setUint32(16, 16, true);
        bytes.setUint16(20, 1, true);
        bytes.setUint16(22, 1, true);
        bytes.setUint32(24, 24_000, true);
        bytes.setUint32(28, 48_000, true);
        bytes.setUint16(32, 2, true);
        bytes.setUint16(34, 16, true);
        text(36, 'data');
        bytes.setUint32(40, samples * 2, true);
        for (let i = 0; i < samples; i++)
          bytes.setInt16(44 + i * 2, Math.round(8000 * Math.sin((2 * Math.PI * 440 * i) / 24_000)), true);
        return new Blob([bytes.buffer], { type: 'audio/wav' });
      };
      const withBlobs = (value: unknown): unknown => {
        if (Array.isArray(value)) return value.map(withBlobs);
        if (value && typeof value === 'object') {
          if ('__wav' in value) return wav((value as { __wav: number }).__wav);
          return Object.fromEntries(Object.entries(value).map(([key, each]) => [key, withBlobs(each)]));
        }
        return value;
      };
      for (const [key, value] of Object.entries(local)) localStorage.setItem(key, value);
      return new Promise<void>((resolve, reject) => {
        const request = indexedDB.open('morvane_db', 2);
        request.onupgradeneeded = () => {
          request.result.createObjectStore('gemini_keys');
          request.result.createObjectStore('app_data');
        };
        request.onerror = () => reject(request.error);
        request.onsuccess = () => {
          const transaction = request.result.transaction(['gemini_keys', 'app_data'], 'readwrite');
          transaction.objectStore('gemini_keys').put(keys, 'keys');
          const data = transaction.objectStore('app_data');
          for (const [key, value] of Object.entries(entries)) data.put(withBlobs(value), key);
          transaction.oncomplete = () => {
            request.result.close();
            resolve();
          };
        };
      });
    },
    { keys, entries, local },
  );
  await page.goto(`${appUrl}/`);
}

// app_data entries as stored, read past the failures the test injected;
// blobs become their sizes.
export const storedAppData = (page: Page, keys: string[]) =>
  page.evaluate(
    (keys) =>
      new Promise<Record<string, Json>>((resolve, reject) => {
        const request = indexedDB.open('morvane_db', 2);
        request.onerror = () => reject(request.error);
        request.onsuccess = () => {
          const store = request.result.transaction('app_data').objectStore('app_data');
          const get = window.__realGet ?? store.get;
          const found: Record<string, IDBRequest> = {};
          for (const key of keys) found[key] = get.call(store, key);
          store.transaction.oncomplete = () => {
            request.result.close();
            const plain = (value: unknown): unknown => {
              if (value instanceof Blob) return { blobBytes: value.size };
              if (Array.isArray(value)) return value.map(plain);
              if (value && typeof value === 'object')
                return Object.fromEntries(Object.entries(value).map(([key, each]) => [key, plain(each)]));
              return value;
            };
            resolve(Object.fromEntries(Object.entries(found).map(([key, read]) => [key, plain(read.result)])));
          };
        };
      }),
    keys,
  );

// Fake time moves on while the page waits for the stand-in in real time.
export async function runUntil(page: Page, done: () => Promise<boolean>, what: string) {
  for (let round = 0; round < 2_000; round += 1) {
    if (await done()) return;
    await page.clock.runFor(500);
  }
  throw new Error(`never happened: ${what}`);
}

export const runUntilVisible = (page: Page, target: Locator) =>
  runUntil(page, () => target.isVisible(), String(target));

export async function readDownload(download: import('playwright-core').Download): Promise<Uint8Array> {
  const stream = await download.createReadStream();
  const chunks: Buffer[] = [];
  for await (const chunk of stream) chunks.push(chunk as Buffer);
  return new Uint8Array(Buffer.concat(chunks));
}
