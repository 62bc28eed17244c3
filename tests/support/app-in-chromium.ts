import type { Browser } from 'playwright-core';
import { afterAll, beforeAll } from 'vitest';

import { startAssetServer } from './asset-server';
import { launchChromiumBrowser } from './chromium';

export interface AppInChromium {
  server: Awaited<ReturnType<typeof startAssetServer>>;
  browser: Browser;
}

// The app's files served as the host serves them, and one Chromium for the
// pages of a test file; both end with the file.
export function appInChromium(): AppInChromium {
  const session = {} as AppInChromium;
  beforeAll(async () => {
    session.server = await startAssetServer();
    session.browser = await launchChromiumBrowser();
  });
  afterAll(async () => {
    await session.browser?.close();
    await session.server?.close();
  });
  return session;
}
