import type { Browser } from 'playwright-core';
import { afterAll, beforeAll } from 'vitest';

import { launchChromiumBrowser } from './chromium';
import { serveFolder } from './static-server';
import { buildTestPages } from './test-pages';

export interface PagesInChromium {
  pages: Awaited<ReturnType<typeof serveFolder>>;
  browser: Browser;
}

// The test pages built and served on loopback, and one Chromium for the pages
// of a test file; both end with the file. `pageHeaders` and `chromiumFlags`
// are asked for once the file starts.
export function testPagesInChromium(
  pageHeaders: () => Record<string, string> = () => ({}),
  chromiumFlags: () => string[] = () => [],
): PagesInChromium {
  const session = {} as PagesInChromium;
  beforeAll(async () => {
    session.pages = await serveFolder(await buildTestPages(), pageHeaders());
    session.browser = await launchChromiumBrowser(chromiumFlags());
  });
  afterAll(async () => {
    await session.browser?.close();
    await session.pages?.close();
  });
  return session;
}
