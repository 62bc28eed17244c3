import type { Browser } from 'playwright-core';
import { afterAll, beforeAll, expect, test } from 'vitest';

import { geminiVoices } from '../../ui/gemini/voices/cloudVoices';
import { startAssetServer } from '../support/asset-server';
import { launchChromiumBrowser } from '../support/chromium';

let app: Awaited<ReturnType<typeof startAssetServer>>;
let browser: Browser;

beforeAll(async () => {
  app = await startAssetServer();
  browser = await launchChromiumBrowser();
});

afterAll(async () => {
  await browser?.close();
  await app?.close();
});

// The embedded previews play as the real window must play them: fetched from
// the app's own origin into a blob: URL, under the app's security policy.
// Each play starts in a gesture of its own: a gesture lasts a few seconds,
// which thirty fetches on a busy machine can outlast.
test('every cloud voice has a preview that plays through a blob: URL', async () => {
  const page = await (await browser.newContext()).newPage();
  await page.goto(`${app.url}/`);
  const fetched = await page.evaluate(
    (previews) =>
      Promise.all(
        previews.map(async (preview) => {
          const response = await fetch(preview);
          const blob = await response.blob();
          const audio = new Audio(URL.createObjectURL(blob));
          ((window as unknown as { __previews?: HTMLAudioElement[] }).__previews ??= []).push(audio);
          return { preview, status: response.status, type: blob.type };
        }),
      ),
    geminiVoices.map((voice) => voice.preview),
  );
  expect(fetched).toHaveLength(30);
  for (const [index, { preview }] of fetched.entries()) {
    const played = await page.evaluate(async (index) => {
      const audio = (window as unknown as { __previews: HTMLAudioElement[] }).__previews[index];
      try {
        await audio.play();
        await new Promise<void>((resolve, reject) => {
          audio.addEventListener('timeupdate', () => audio.currentTime > 0.05 && resolve());
          audio.addEventListener('error', () => reject(new Error(audio.error?.message)));
        });
        return { scheme: new URL(audio.currentSrc).protocol, duration: audio.duration };
      } finally {
        audio.pause();
        URL.revokeObjectURL(audio.src);
      }
    }, index);
    const result = { ...fetched[index], ...played };
    expect(result, preview).toMatchObject({ status: 200, type: 'audio/x-wav', scheme: 'blob:' });
    expect(result.duration, preview).toBeGreaterThanOrEqual(3.7);
    expect(result.duration, preview).toBeLessThanOrEqual(6.9);
  }
});
