import type { BrowserContext } from 'playwright-core';
import { afterAll, beforeAll, expect, test } from 'vitest';

import { startAssetServer } from '../support/asset-server';
import { launchChromium } from '../support/chromium';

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
  expect(await page.evaluate(() => (window as any).inlineRan)).toBeUndefined();
});
