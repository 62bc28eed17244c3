// The recorder in Chromium with a fake microphone that speaks a fixture
// file; the page's clock is paused, so the countdown and the display move
// only when a test moves them, while the sound is captured in real time.
import path from 'node:path';
import type { BrowserContext, Page } from 'playwright-core';
import { afterEach, beforeAll, describe, expect, test } from 'vitest';

import { testPagesInChromium } from '../support/pages-in-chromium';
import { buildDir } from '../support/paths';
import { fixture, referenceFixtures } from '../support/reference-fixtures';

const shots = path.join(buildDir, 'screenshots');
const T0 = new Date('2026-05-01T10:00:00.000Z');

beforeAll(() => referenceFixtures(), 300_000);
// Headless Chromium refuses the microphone unless a context is granted it.
const session = testPagesInChromium(undefined, () => [
  '--use-fake-device-for-media-stream',
  `--use-file-for-fake-audio-capture=${fixture('microphone.wav')}`,
]);
let context: BrowserContext | undefined;

afterEach(async () => {
  await context?.close();
  context = undefined;
});

async function openRecorder(granted: boolean, colorScheme: 'light' | 'dark' = 'light'): Promise<Page> {
  context = await session.browser.newContext({
    permissions: granted ? ['microphone'] : [],
    viewport: { width: 800, height: 720 },
    colorScheme,
    reducedMotion: 'reduce',
  });
  const page = await context.newPage();
  await page.clock.install({ time: T0 });
  // Well ahead of the install, which a loaded machine may have passed already.
  await page.clock.pauseAt(new Date(T0.getTime() + 60_000));
  await page.goto(`${session.pages.url}/reference.html`);
  if (colorScheme === 'dark') await page.evaluate(() => document.documentElement.classList.add('dark'));
  await page.getByRole('button', { name: 'Começar gravação' }).waitFor();
  return page;
}

const recorderSection = (page: Page) => page.getByRole('region', { name: 'Gravar agora' });
const liveText = (page: Page) => recorderSection(page).locator('[aria-live="polite"]').innerText();
const stopButton = (page: Page) => page.getByRole('button', { name: /Grave pelo menos 3s|Parar e usar/ });
// The recorder with the stand-in field's player and alert around it.
const shoot = (page: Page, state: string, scheme = 'light') =>
  page.locator('main').screenshot({ path: path.join(shots, `voice-recorder-${state}-${scheme}.png`) });

// The permission and the device open in real time, outside the paused clock.
const countdownStarts = (page: Page) => expect.poll(() => liveText(page), { timeout: 20_000, interval: 100 }).toBe('3');

// Real capture time: the recorder hands over a chunk every 250 ms.
async function captureAtLeast(page: Page, chunks: number) {
  await expect
    .poll(() => page.evaluate(() => window.recorderChunks), { timeout: 20_000, interval: 100 })
    .toBeGreaterThanOrEqual(chunks);
}

describe('the voice recorder with a fake microphone', () => {
  test('about 4 s of speech through the countdown, the level meter and the preview', async () => {
    const page = await openRecorder(true);
    await shoot(page, 'idle');
    await page.getByRole('button', { name: 'Começar gravação' }).click();
    await countdownStarts(page);
    await shoot(page, 'countdown');
    await page.clock.runFor(1_000);
    await expect.poll(() => liveText(page)).toBe('2');
    await page.clock.runFor(1_000);
    await expect.poll(() => liveText(page)).toBe('1');
    expect(await page.evaluate(() => window.recorderChunks)).toBe(0);
    await page.clock.runFor(1_000);
    await expect.poll(() => liveText(page)).toMatch(/^0\.0s \/ 10s/);
    expect(await stopButton(page).isDisabled()).toBe(true);
    expect(await stopButton(page).innerText()).toBe('Grave pelo menos 3s');

    await captureAtLeast(page, 16);
    await page.clock.runFor(2_900);
    await expect.poll(() => liveText(page)).toMatch(/^2\.9s \/ 10s/);
    expect(await stopButton(page).isDisabled()).toBe(true);
    await shoot(page, 'recording-before-3s');
    await page.clock.runFor(1_100);
    await expect.poll(() => liveText(page)).toMatch(/^4\.0s \/ 10s/);
    expect(await stopButton(page).isDisabled()).toBe(false);
    expect(await stopButton(page).innerText()).toBe('Parar e usar');
    // The meter follows the speech frame by frame, pauses included.
    const meter = page.getByRole('meter', { name: 'Nível do microfone' });
    await expect
      .poll(
        async () => {
          await page.clock.runFor(16);
          return Number(await meter.getAttribute('aria-valuenow'));
        },
        { timeout: 20_000, interval: 50 },
      )
      .toBeGreaterThan(10);
    await shoot(page, 'recording');

    await stopButton(page).click();
    await page.getByRole('button', { name: 'Gravar novamente' }).waitFor();
    // handed over as the recorder ends, and prepared after that
    await expect
      .poll(() => page.evaluate(() => window.recordings))
      .toEqual([{ name: 'minha-voz.webm', type: 'audio/webm;codecs=opus', size: expect.any(Number) }]);
    await expect.poll(() => page.evaluate(() => window.outcomes.length)).toBe(1);
    const [outcome] = await page.evaluate(() => window.outcomes);
    expect(outcome).toMatchObject({
      ok: true,
      name: 'minha-voz.wav',
      type: 'audio/wav',
      header: { channels: 1, rate: 24_000, bits: 16 },
    });
    if (!outcome.ok) return;
    expect(outcome.analysis.durationSeconds).toBeGreaterThan(3.5);
    expect(outcome.analysis.durationSeconds).toBeLessThan(10.5);
    expect(outcome.analysis.rms).toBeGreaterThan(0.015);
    await page.getByLabel('Prévia da referência').waitFor();
    expect(await page.getByRole('alert').count()).toBe(0);
    expect(await meter.count()).toBe(0);
    await shoot(page, 'preview');
  });

  test('without a stop the recording ends by itself at 10 s', async () => {
    const page = await openRecorder(true, 'dark');
    await page.getByRole('button', { name: 'Começar gravação' }).click();
    await countdownStarts(page);
    await page.clock.runFor(3_000);
    await expect.poll(() => liveText(page)).toMatch(/^0\.0s/);
    await captureAtLeast(page, 14);
    await page.clock.runFor(9_900);
    await expect.poll(() => liveText(page)).toMatch(/^9\.9s \/ 10s/);
    await shoot(page, 'recording', 'dark');
    expect(await page.evaluate(() => window.recordings)).toEqual([]);
    await page.clock.runFor(100);
    await page.getByRole('button', { name: 'Gravar novamente' }).waitFor();
    await expect.poll(() => page.evaluate(() => window.recordings.length)).toBe(1);
    await expect.poll(() => page.evaluate(() => window.outcomes.length)).toBe(1);
    const [outcome] = await page.evaluate(() => window.outcomes);
    expect(outcome.ok).toBe(true);
    await shoot(page, 'preview', 'dark');
  });

  test('a refused permission ends in its message, and a new start is offered', async () => {
    const page = await openRecorder(false);
    await page.getByRole('button', { name: 'Começar gravação' }).click();
    await expect
      .poll(() => page.getByRole('alert').textContent())
      .toBe('Permissão do microfone negada. Libere o microfone nas configurações do Windows e tente novamente.');
    await page.getByRole('button', { name: 'Começar gravação' }).waitFor();
    expect(await page.evaluate(() => window.recordings)).toEqual([]);
    await shoot(page, 'refused');
  });

  test('a recording of near silence is refused by the preparation and a new start is offered', async () => {
    const page = await openRecorder(true);
    await page.evaluate(() => {
      // The fake device speaks; this page's microphone is turned all the way down.
      const original = navigator.mediaDevices.getUserMedia.bind(navigator.mediaDevices);
      navigator.mediaDevices.getUserMedia = async (constraints) => {
        const stream = await original(constraints);
        const context = new AudioContext();
        const silent = context.createMediaStreamDestination();
        const gain = context.createGain();
        gain.gain.value = 0;
        context.createMediaStreamSource(stream).connect(gain).connect(silent);
        return silent.stream;
      };
    });
    await page.getByRole('button', { name: 'Começar gravação' }).click();
    await countdownStarts(page);
    await page.clock.runFor(3_000);
    await captureAtLeast(page, 14);
    await page.clock.runFor(3_500);
    await stopButton(page).click();
    await expect
      .poll(() => page.getByRole('alert').textContent())
      .toBe('Não foi possível detectar voz suficiente. Grave mais perto do microfone e sem silêncio longo.');
    await page.getByRole('button', { name: 'Começar gravação' }).waitFor();
    await shoot(page, 'error');
  });
});
