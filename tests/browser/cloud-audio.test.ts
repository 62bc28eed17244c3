import { execFileSync } from 'node:child_process';
import { writeFileSync } from 'node:fs';
import path from 'node:path';
import type { Page } from 'playwright-core';
import { describe, expect, test } from 'vitest';

import { testPagesInChromium } from '../support/pages-in-chromium';
import { buildDir, toolBin } from '../support/paths';
import { tempDir } from '../support/process';

const shots = path.join(buildDir, 'screenshots');

// The app's own policy, so that the encoder file loads as it does in the window.
const appPolicy = () => {
  const headers = execFileSync(toolBin('morvane-assets'), ['headers', '/']).toString();
  return /^Content-Security-Policy: (.*)$/m.exec(headers)![1];
};

const session = testPagesInChromium(() => ({ 'Content-Security-Policy': appPolicy() }));

async function openAudioPage(query = ''): Promise<Page> {
  const page = await session.browser.newPage({ viewport: { width: 900, height: 900 } });
  await page.addInitScript(() => {
    (window as any).violations = [];
    document.addEventListener('securitypolicyviolation', (event) => (window as any).violations.push(event.violatedDirective));
  });
  await page.goto(`${session.pages.url}/audio.html${query}`);
  await page.getByRole('heading', { name: 'Áudio da nuvem' }).waitFor();
  return page;
}

// A tone of the given length at 24 kHz mono, as the pipeline writes it.
const convertTone = (page: Page, seconds: number) =>
  page.evaluate(async (seconds) => {
    const { convertWavToMp3, writeWavFromPcm } = window.morvaneAudio;
    const samples = Int16Array.from({ length: 24_000 * seconds }, (_, i) => Math.round(9000 * Math.sin((2 * Math.PI * 440 * i) / 24_000)));
    const wav = writeWavFromPcm(new Uint8Array(samples.buffer), 24_000, 1);
    const result = await convertWavToMp3(wav);
    return { same: result === wav, type: result.type, bytes: Array.from(new Uint8Array(await result.arrayBuffer())) };
  }, seconds);

function probe(bytes: number[]) {
  const folder = tempDir('morvane-mp3-');
  try {
    const file = path.join(folder.dir, 'tone.mp3');
    writeFileSync(file, Buffer.from(bytes));
    const out = execFileSync('ffprobe', ['-v', 'error', '-show_streams', '-show_format', '-of', 'json', file]).toString();
    return JSON.parse(out) as { streams: Record<string, unknown>[]; format: Record<string, string> };
  } finally {
    folder.remove();
  }
}

describe('MP3 conversion', () => {
  test('the encoder file loads under the app policy and a tone becomes MP3 at 24 kHz, mono, 128 kbit/s', async () => {
    const page = await openAudioPage();
    const result = await convertTone(page, 3);
    expect(result).toMatchObject({ same: false, type: 'audio/mpeg' });
    const { streams, format } = probe(result.bytes);
    expect(streams).toHaveLength(1);
    expect(streams[0]).toMatchObject({ codec_name: 'mp3', sample_rate: '24000', channels: 1, bit_rate: '128000' });
    expect(format.format_name).toBe('mp3');
    expect(Number(format.duration)).toBeCloseTo(3, 0);
    expect(await page.evaluate(() => (window as any).violations)).toEqual([]);
    await page.close();
  });

  test('when the encoder file cannot load the WAV stays, and the next conversion loads it', async () => {
    const page = await openAudioPage();
    const warnings: string[] = [];
    page.on('console', (message) => message.type() === 'warning' && warnings.push(message.text()));
    await page.route('**/*lamejs*', (route) => route.abort());
    expect(await convertTone(page, 1)).toMatchObject({ same: true, type: 'audio/wav' });
    expect(warnings.join('\n')).toContain('Não foi possível abrir o conversor MP3 local.');
    await page.unroute('**/*lamejs*');
    expect(await convertTone(page, 1)).toMatchObject({ same: false, type: 'audio/mpeg' });
    expect(await page.evaluate(() => document.head.querySelectorAll('script[src*="lamejs"]').length)).toBe(1);
    await page.close();
  });

  test('an hour of 24 kHz audio converts while the page keeps painting and answering', { timeout: 900_000 }, async () => {
    const page = await openAudioPage();
    await page.evaluate(() => {
      const { convertWavToMp3, writeWavFromPcm } = window.morvaneAudio;
      const rate = 24_000;
      // A voice-like signal: a few harmonics under a syllable-rate swell.
      const samples = new Int16Array(rate * 3600);
      for (let i = 0; i < samples.length; i += 1) {
        const t = i / rate;
        const swell = 0.55 + 0.45 * Math.sin(2 * Math.PI * 3.1 * t);
        samples[i] = Math.round(swell * (6000 * Math.sin(2 * Math.PI * 140 * t) + 2500 * Math.sin(2 * Math.PI * 420 * t) + 900 * Math.sin(2 * Math.PI * 1300 * t)));
      }
      const wav = writeWavFromPcm(new Uint8Array(samples.buffer), rate, 1);
      const run = { frames: 0, slices: 0, progress: 0, done: false, size: 0, type: '' };
      (window as any).run = run;
      const count = () => {
        run.frames += 1;
        if (!run.done) requestAnimationFrame(count);
      };
      requestAnimationFrame(count);
      void convertWavToMp3(wav, {
        onProgress: (share) => {
          run.slices += 1;
          run.progress = share;
        },
      }).then((mp3) => Object.assign(run, { done: true, size: mp3.size, type: mp3.type }));
    });
    // Each answer that arrives while the conversion runs is the page answering.
    const seenWhileRunning = new Set<number>();
    for (;;) {
      const run = await page.evaluate(() => ({ ...(window as any).run }));
      if (run.done) {
        expect(run.type).toBe('audio/mpeg');
        // 128 kbit/s for an hour is 57.6 MB
        expect(run.size / 57_600_000).toBeCloseTo(1, 1);
        expect(run.progress).toBe(1);
        expect(run.slices).toBeGreaterThan(1000);
        expect(run.frames).toBeGreaterThan(run.slices / 10);
        break;
      }
      if (run.progress > 0) seenWhileRunning.add(run.progress);
      await page.evaluate(() => new Promise<void>((resolve) => {
        let left = 30;
        const next = () => (--left === 0 ? resolve() : requestAnimationFrame(next));
        requestAnimationFrame(next);
      }));
    }
    expect(seenWhileRunning.size).toBeGreaterThan(20);
    await page.close();
  });
});

describe('AudioSpectrum', () => {
  test.each(['light', 'dark'] as const)('its bars and states in the %s theme', async (theme) => {
    const page = await openAudioPage(theme === 'dark' ? '?theme=dark' : '');
    const extremes = page.getByTestId('extremes').locator('[data-spectrum-bar]');
    expect(await extremes.count()).toBe(10);
    const area = await page.getByTestId('extremes').locator('[data-spectrum-bar]').first().evaluate((bar) => bar.parentElement!.clientHeight);
    const heights = await extremes.evaluateAll((bars) => bars.map((bar) => bar.getBoundingClientRect().height));
    expect(heights.map((height) => Math.round((100 * height) / area))).toEqual([12, 98, 32, 48, 96, 96, 48, 32, 98, 12]);
    expect(await page.locator('[data-spectrum-bar]').count()).toBe(36 * 3 + 10);
    await page.screenshot({ path: path.join(shots, `cloud-audio-${theme}.png`), fullPage: true });
    await page.close();
  });
});
