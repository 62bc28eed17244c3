import { chromium, type Browser, type BrowserContext } from 'playwright-core';

import { tempDir } from './process';

// Debian's Chromium, never a downloaded browser, with the flags that keep it
// off the closed network, and a fresh profile each time. Media plays only
// when started inside a press, as in the real window: under Chromium's own
// default, one press lets every later start through, so a page that leaves
// playback to autoplay would pass here and stay silent there.
export const chromiumFlags = [
  '--autoplay-policy=user-gesture-required',
  '--headless',
  '--no-sandbox',
  '--disable-gpu',
  '--disable-quic',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
];

export async function launchChromium(
  extraFlags: string[] = [],
): Promise<{ context: BrowserContext; close: () => Promise<void> }> {
  const profile = tempDir('morvane-chromium-');
  const context = await chromium.launchPersistentContext(profile.dir, {
    executablePath: '/usr/bin/chromium',
    headless: true,
    args: [...chromiumFlags, ...extraFlags],
  });
  return {
    context,
    close: async () => {
      await context.close();
      profile.remove();
    },
  };
}

// One Chromium for many fresh contexts (each with its own storage).
export async function launchChromiumBrowser(extraFlags: string[] = []): Promise<Browser> {
  return chromium.launch({
    executablePath: '/usr/bin/chromium',
    headless: true,
    args: [...chromiumFlags, ...extraFlags],
  });
}

// Chromium on a profile folder the caller keeps, so that a test can close it,
// change what it stored, and open it again.
export function launchChromiumOnProfile(
  dir: string,
  options: { viewport: { width: number; height: number } },
): Promise<BrowserContext> {
  return chromium.launchPersistentContext(dir, {
    executablePath: '/usr/bin/chromium',
    headless: true,
    args: chromiumFlags,
    viewport: options.viewport,
    colorScheme: 'light',
    reducedMotion: 'reduce',
  });
}
