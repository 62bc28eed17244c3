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
test('every cloud voice has a preview that plays through a blob: URL', async () => {
  const page = await (await browser.newContext()).newPage();
  await page.goto(`${app.url}/`);
  const played = await page.evaluate(
    (previews) =>
      Promise.all(
        previews.map(async (preview) => {
          const response = await fetch(preview);
          const blob = await response.blob();
          const url = URL.createObjectURL(blob);
          const audio = new Audio(url);
          try {
            await audio.play();
            await new Promise<void>((resolve, reject) => {
              audio.addEventListener('timeupdate', () => audio.currentTime > 0.05 && resolve());
              audio.addEventListener('error', () => reject(new Error(`${preview}: ${audio.error?.message}`)));
            });
            return {
              preview,
              status: response.status,
              type: blob.type,
              scheme: new URL(audio.currentSrc).protocol,
              duration: audio.duration,
            };
          } finally {
            audio.pause();
            URL.revokeObjectURL(url);
          }
        }),
      ),
    geminiVoices.map((voice) => voice.preview),
  );
  expect(played).toHaveLength(30);
  for (const result of played) {
    expect(result, result.preview).toMatchObject({ status: 200, type: 'audio/x-wav', scheme: 'blob:' });
    expect(result.duration, result.preview).toBeGreaterThanOrEqual(3.7);
    expect(result.duration, result.preview).toBeLessThanOrEqual(6.9);
  }
});
