import type { BrowserContext } from 'playwright-core';
import { afterAll, beforeAll, expect, test } from 'vitest';

import { startAssetServer } from '../support/asset-server';
import { launchChromium } from '../support/chromium';

declare global {
  interface Window {
    // set by the inline script that the policy refuses
    inlineRan?: boolean;
  }
}

let server: Awaited<ReturnType<typeof startAssetServer>>;
let browser: { context: BrowserContext; close: () => Promise<void> };

beforeAll(async () => {
  server = await startAssetServer();
  browser = await launchChromium();
});

afterAll(async () => {
  await browser?.close();
  await server?.close();
});

test('the built interface mounts in Chromium', async () => {
  const page = await browser.context.newPage();
  await page.goto(server.url + '/');
  await expect(page.getByRole('heading', { name: 'Morvane' }).textContent()).resolves.toBe('Morvane');
});

test('the page runs under its policy in Chromium too', async () => {
  const page = await browser.context.newPage();
  const response = await page.goto(server.url + '/');
  expect(response!.headers()['content-security-policy']).toMatch(/^default-src 'self'; script-src 'self' 'sha256-/);
  await expect(page.addScriptTag({ content: 'window.inlineRan = true' })).rejects.toThrow();
  expect(await page.evaluate(() => window.inlineRan)).toBeUndefined();
});

// With Nagle's algorithm, a small body written after its headers waits on a
// kept-alive connection for the browser's delayed acknowledgement, 40 ms or
// more: about a third of such requests stalled so. The page's own timing of
// the requests it makes, one after another, over its load's connections: how
// long each body came after its headers. A busy machine delays one now and
// then by itself, never a run of them.
test('requests of the loaded page over its kept-alive connections are answered at once', async () => {
  const page = await browser.context.newPage();
  await page.goto(server.url + '/');
  await page.getByRole('heading', { name: 'Morvane' }).waitFor();
  const waits = await page.evaluate(async () => {
    for (let i = 0; i < 24; i++) await (await fetch(`/favicon.svg?${i}`, { cache: 'no-store' })).arrayBuffer();
    return (performance.getEntriesByType('resource') as PerformanceResourceTiming[])
      .filter((entry) => entry.name.startsWith(`${location.origin}/favicon.svg?`))
      .map((entry) => Math.round(entry.responseEnd - entry.responseStart));
  });
  expect(waits).toHaveLength(24);
  expect(waits.filter((wait) => wait >= 35).length, `${waits}`).toBeLessThanOrEqual(2);
});
