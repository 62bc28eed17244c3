import type { Page } from 'playwright-core';
import { describe, expect, test } from 'vitest';

import { testPagesInChromium } from '../support/pages-in-chromium';

const session = testPagesInChromium();

// A fresh profile with the library probe loaded.
async function openProbe(): Promise<Page> {
  const context = await session.browser.newContext();
  const page = await context.newPage();
  await page.goto(`${session.pages.url}/probe.html`);
  await page.waitForFunction(() => 'morvaneProbe' in window);
  return page;
}

// Creates morvane_db at an older or newer version, with the given stores
// and entries, before the interface's code opens it.
function seedDatabase(page: Page, version: number, entries: Record<string, [string, unknown][]>) {
  return page.evaluate(
    ({ version, entries }) =>
      new Promise<void>((resolve, reject) => {
        const request = indexedDB.open('morvane_db', version);
        request.onupgradeneeded = () => {
          for (const store of Object.keys(entries)) request.result.createObjectStore(store);
        };
        request.onsuccess = () => {
          const database = request.result;
          const stores = Object.keys(entries);
          if (stores.length === 0) {
            database.close();
            return resolve();
          }
          const transaction = database.transaction(stores, 'readwrite');
          for (const [store, values] of Object.entries(entries))
            for (const [key, value] of values) transaction.objectStore(store).put(value, key);
          transaction.oncomplete = () => {
            database.close();
            resolve();
          };
          transaction.onerror = () => reject(transaction.error);
        };
        request.onerror = () => reject(request.error);
      }),
    { version, entries },
  );
}

describe('browser database', () => {
  test('an empty database answers an empty key list and null for any record', async () => {
    const page = await openProbe();
    expect(await page.evaluate(() => window.morvaneProbe.readDatabaseGeminiKeys())).toEqual([]);
    expect(await page.evaluate(() => window.morvaneProbe.readAppData('emotion_history'))).toBeNull();
    expect(await page.evaluate(() => window.morvaneProbe.readAppDataOrNull('emotion_history'))).toBeNull();
    await page.context().close();
  });

  test('the key list is cleaned, capped at 20, and anything that is not a list reads as none', async () => {
    const page = await openProbe();
    const keys = await page.evaluate(async () => {
      const probe = window.morvaneProbe;
      await probe.writeDatabaseGeminiKeys(['  AIza-um  ', '', '   ', 'AIza-dois']);
      const cleaned = await probe.readDatabaseGeminiKeys();
      await probe.writeDatabaseGeminiKeys(Array.from({ length: 25 }, (_, i) => `k${i + 1}`));
      const capped = await probe.readDatabaseGeminiKeys();
      await probe.deleteDatabaseGeminiKeys();
      const deleted = await probe.readDatabaseGeminiKeys();
      return { cleaned, capped, deleted };
    });
    expect(keys.cleaned).toEqual(['AIza-um', 'AIza-dois']);
    expect(keys.capped).toEqual(Array.from({ length: 20 }, (_, i) => `k${i + 1}`));
    expect(keys.deleted).toEqual([]);
    await seedDatabase(page, 2, { gemini_keys: [['keys', 'AIza-sozinha']], app_data: [] });
    expect(await page.evaluate(() => window.morvaneProbe.readDatabaseGeminiKeys())).toEqual([]);
    await page.context().close();
  });

  test('a database of an older version gets the missing store and keeps its data', async () => {
    const page = await openProbe();
    await seedDatabase(page, 1, { gemini_keys: [['keys', ['AIza-antiga']]] });
    const read = await page.evaluate(async () => {
      const probe = window.morvaneProbe;
      const before = await probe.readAppData('batch_history');
      await probe.writeAppData('batch_history', { items: [1, 2], audio: new Blob(['RIFF'], { type: 'audio/wav' }) });
      const stored = (await probe.readAppData('batch_history')) as { items: number[]; audio: Blob };
      const database = await probe.openUiDatabase();
      const stores = [...database.objectStoreNames];
      const version = database.version;
      database.close();
      return {
        before,
        items: stored.items,
        audio: await stored.audio.text(),
        keys: await probe.readDatabaseGeminiKeys(),
        stores,
        version,
      };
    });
    expect(read).toEqual({
      before: null,
      items: [1, 2],
      audio: 'RIFF',
      keys: ['AIza-antiga'],
      stores: ['app_data', 'gemini_keys'],
      version: 2,
    });
    await page.context().close();
  });

  test('a database of a newer version fails the strict read and answers null or nothing elsewhere', async () => {
    const page = await openProbe();
    await seedDatabase(page, 3, {});
    const read = await page.evaluate(async () => {
      const probe = window.morvaneProbe;
      const strict = await probe.readAppData('x').then(
        () => 'read',
        (error: DOMException) => error.name,
      );
      return { strict, lenient: await probe.readAppDataOrNull('x'), keys: await probe.readDatabaseGeminiKeys() };
    });
    expect(read).toEqual({ strict: 'VersionError', lenient: null, keys: [] });
    await page.context().close();
  });

  test('writes to one record land in the order they were asked for', async () => {
    const page = await openProbe();
    const last = await page.evaluate(async () => {
      const probe = window.morvaneProbe;
      const writes = Array.from({ length: 12 }, (_, i) =>
        probe.writeAppData('draft', { n: i + 1, text: 'x'.repeat((12 - i) * 20_000) }),
      );
      writes.push(probe.deleteAppData('other'));
      await Promise.all(writes);
      return ((await probe.readAppData('draft')) as { n: number }).n;
    });
    expect(last).toBe(12);
    await page.context().close();
  });

  test("the second emotion page's history: writes land in call order past a failed one, and a read waits for them", async () => {
    const page = await openProbe();
    const seen = await page.evaluate(async () => {
      const { saveAudioHistory, loadAudioHistory } = window.morvaneProbe.emotion2History;
      const wav = (bytes: number) => new Blob([new Uint8Array(bytes).fill(7)], { type: 'audio/wav' });
      const record = (id: string, extra: Record<string, unknown> = {}) =>
        ({
          id,
          text: `texto ${id}`,
          voice: 'voice_abc',
          model: 'gemini-3.8-flash-tts',
          temperature: 1,
          url: 'blob:velho',
          blob: wav(60),
          createdAt: 5,
          directionPrompt: '',
          humanization: {
            enableHumanization: false,
            enableCreativeAI: false,
            creativityLevel: 2,
            addPauses: true,
            addHesitations: true,
            addConversational: true,
          },
          segments: [{ index: 0, text: 'a', blob: wav(50), url: 'blob:velho' }],
          ...extra,
        }) as never;
      const writes = [
        saveAudioHistory([record('one')], new Map()),
        // a function cannot be stored: this write fails on its own
        saveAudioHistory([record('broken', { later: () => 1 })], new Map()),
        saveAudioHistory([record('new'), record('old', { blob: wav(43) })], new Map([['new', 1]])),
      ];
      const { audios, projects } = await loadAudioHistory();
      const outcomes = (await Promise.allSettled(writes)).map((each) => each.status);
      return {
        outcomes,
        records: audios.map((each) => [
          each.id,
          each.audioUnavailable,
          each.url.startsWith('blob:') && each.url !== 'blob:velho',
          each.blob.size,
          each.segments.length,
        ]),
        projects: [...projects],
      };
    });
    expect(seen).toEqual({
      outcomes: ['fulfilled', 'rejected', 'fulfilled'],
      records: [
        ['new', false, true, 60, 1],
        ['old', true, false, 0, 1],
      ],
      projects: [['new', 1]],
    });
    await page.context().close();
  });
});
