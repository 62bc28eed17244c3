import path from 'node:path';
import type { BrowserContext } from 'playwright-core';
import { afterAll, beforeAll, expect, test } from 'vitest';

import { launchChromium } from '../support/chromium';
import { repoRoot } from '../support/paths';
import { serveFolder } from '../support/static-server';

let server: Awaited<ReturnType<typeof serveFolder>>;
let browser: { context: BrowserContext; close: () => Promise<void> };

beforeAll(async () => {
  server = await serveFolder(path.join(repoRoot, 'ui', 'dist'));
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
