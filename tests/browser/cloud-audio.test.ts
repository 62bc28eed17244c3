import { execFileSync } from 'node:child_process';
import { writeFileSync } from 'node:fs';
import path from 'node:path';
import type { Page } from 'playwright-core';
import { describe, expect, test } from 'vitest';

import { testPagesInChromium } from '../support/pages-in-chromium';
import { buildDir, toolBin } from '../support/paths';
import { tempDir } from '../support/process';

declare global {
  interface Window {
    // the directives of the policy's refusals that the page met
    violations: string[];
    // a conversion that `cancel` stops: its progress and the frames painted by each step
    cancelled: { progress: number[]; framesAtProgress: number[]; frames: number; error: string };
    cancel: AbortController;
    // a conversion to its end: the frames painted and the progress reported meanwhile
    run: { frames: number; reports: number; progress: number; done: boolean; size: number; type: string };
  }
}

const shots = path.join(buildDir, 'screenshots');

// The app's own policy, so that the encoder file loads as it does in the window.
const appPolicy = () => {
  const headers = execFileSync(toolBin('morvane-assets'), ['headers', '/']).toString();
  return /^Content-Security-Policy: (.*)$/m.exec(headers)![1];
};

const session = testPagesInChromium(() => ({ 'Content-Security-Policy': appPolicy() }));

// `cores` stands for the machine's core count, which sets how many workers run.
async function openAudioPage(query = '', cores?: number): Promise<Page> {
  const page = await session.browser.newPage({ viewport: { width: 900, height: 900 } });
  if (cores)
    await page.addInitScript(
      (cores) => Object.defineProperty(navigator, 'hardwareConcurrency', { get: () => cores }),
      cores,
    );
  await page.addInitScript(() => {
    window.violations = [];
    document.addEventListener('securitypolicyviolation', (event) => window.violations.push(event.violatedDirective));
  });
  await page.goto(`${session.pages.url}/audio.html${query}`);
  await page.getByRole('heading', { name: 'Áudio da nuvem' }).waitFor();
  return page;
}

// A tone of the given length at 24 kHz mono, as the pipeline writes it.
const convertTone = (page: Page, seconds: number) =>
  page.evaluate(async (seconds) => {
    const { convertWavToMp3, writeWavFromPcm } = window.morvaneAudio;
    const samples = Int16Array.from({ length: 24_000 * seconds }, (_, i) =>
      Math.round(9000 * Math.sin((2 * Math.PI * 440 * i) / 24_000)),
    );
    const wav = writeWavFromPcm(new Uint8Array(samples.buffer), 24_000, 1);
    const result = await convertWavToMp3(wav);
    return { same: result === wav, type: result.type, bytes: Array.from(new Uint8Array(await result.arrayBuffer())) };
  }, seconds);

// The bytes as an MP3 file for the time `use` takes.
function withMp3File<T>(bytes: number[] | Uint8Array, use: (file: string) => T): T {
  const folder = tempDir('morvane-mp3-');
  try {
    const file = path.join(folder.dir, 'audio.mp3');
    writeFileSync(file, Buffer.from(bytes));
    return use(file);
  } finally {
    folder.remove();
  }
}

const probe = (bytes: number[]) =>
  withMp3File(bytes, (file) => {
    const out = execFileSync('ffprobe', [
      '-v',
      'error',
      '-show_streams',
      '-show_format',
      '-of',
      'json',
      file,
    ]).toString();
    return JSON.parse(out) as { streams: Record<string, unknown>[]; format: Record<string, string> };
  });

describe('MP3 conversion', () => {
  // Long enough for workers, which the app takes from ten minutes on, one a
  // share of two minutes: three on four cores, and eight for the joins below.
  const SEAM_SECONDS = 612.3;
  const JOINED_SECONDS = 963.7;

  test('the encoder file loads under the app policy and a tone becomes MP3 at 24 kHz, mono, 128 kbit/s', async () => {
    const page = await openAudioPage();
    const result = await convertTone(page, 3);
    expect(result).toMatchObject({ same: false, type: 'audio/mpeg' });
    const { streams, format } = probe(result.bytes);
    expect(streams).toHaveLength(1);
    expect(streams[0]).toMatchObject({ codec_name: 'mp3', sample_rate: '24000', channels: 1, bit_rate: '128000' });
    expect(format.format_name).toBe('mp3');
    expect(Number(format.duration)).toBeCloseTo(3, 0);
    expect(await page.evaluate(() => window.violations)).toEqual([]);
    await page.close();
  });

  test('when the encoder file cannot load the WAV stays, and the next conversion loads it', async () => {
    const page = await openAudioPage();
    // The page's own load of the file, which it falls back on without workers.
    await page.route('**/mp3PieceWorker*', (route) => route.abort());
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

  test(
    'in workers the MP3 joins without seams: the frames, length and sound of one run on the page',
    { timeout: 300_000 },
    async () => {
      const seconds = SEAM_SECONDS;
      const inWorkers = await openAudioPage('', 4);
      const started: string[] = [];
      inWorkers.on('worker', (worker) => started.push(worker.url()));
      const joined = await convertVoice(inWorkers, seconds);
      const pieces = await inWorkers.evaluate(
        (seconds) =>
          window.morvaneAudio.planMp3Pieces(seconds * 24_000, 24_000, window.morvaneAudio.mp3WorkerCount(seconds, 4))!,
        seconds,
      );
      expect(pieces.length).toBe(3);
      expect(started.length).toBe(pieces.length);
      expect(await inWorkers.evaluate(() => window.violations)).toEqual([]);
      await inWorkers.close();

      // Without its worker file the page encodes alone, as it does where workers cannot start.
      const alone = await openAudioPage();
      const warnings: string[] = [];
      alone.on('console', (message) => message.type() === 'warning' && warnings.push(message.text()));
      await alone.route('**/mp3PieceWorker*', (route) => route.abort());
      const single = await convertVoice(alone, seconds);
      expect(warnings.join('\n')).toContain('Conversão MP3 em paralelo indisponível');
      await alone.close();

      const [a, b] = [inspect(joined.bytes), inspect(single.bytes)];
      expect(a.frames).toBe(b.frames);
      expect(a.duration).toBe(b.duration);
      expect(a.duration).toBeCloseTo(seconds, 0);
      // Around every join, a few frames each side, the sound is the one the page alone makes.
      for (const { start, skip } of pieces.slice(1)) {
        const join = start + skip * 576;
        let worst = 0;
        for (let i = join - 4 * 576; i < join + 4 * 576; i += 1)
          worst = Math.max(worst, Math.abs(a.samples[i] - b.samples[i]));
        expect(worst, `largest difference near sample ${join}`).toBeLessThan(200);
      }
    },
  );

  // The bytes of the page alone, which every worker count must give.
  let alone = Buffer.alloc(0);
  const aloneBytes = async () => {
    if (alone.length) return alone;
    const page = await openAudioPage();
    await page.route('**/mp3PieceWorker*', (route) => route.abort());
    alone = (await convertVoice(page, JOINED_SECONDS)).bytes;
    await page.close();
    return alone;
  };

  // The app leaves one core to the page.
  test.each([2, 3, 8])(
    'with %i workers the joined MP3 is byte for byte the one of the page alone',
    { timeout: 300_000 },
    async (workers) => {
      const page = await openAudioPage('', workers + 1);
      const started: string[] = [];
      page.on('worker', (worker) => started.push(worker.url()));
      const joined = await convertVoice(page, JOINED_SECONDS);
      expect(started).toHaveLength(workers);
      await page.close();
      const expected = await aloneBytes();
      expect(joined.bytes.length).toBe(expected.length);
      expect(joined.bytes.equals(expected)).toBe(true);
    },
  );

  // The worker file as served, with the second piece made to fail: by an
  // error it reports, or by one it leaves uncaught.
  test.each([
    { name: 'reports a failure', fault: "self.postMessage({ kind: 'failed', message: 'falha no meio' })" },
    { name: 'throws', fault: "throw new Error('falha no meio')" },
  ])(
    'a worker that $name part-way still gives the whole MP3 of the page alone',
    { timeout: 300_000 },
    async ({ fault }) => {
      const page = await openAudioPage('', 3);
      const warnings: string[] = [];
      page.on('console', (message) => message.type() === 'warning' && warnings.push(message.text()));
      await page.route('**/mp3PieceWorker*', async (route) => {
        const served = await route.fetch();
        const failing = `
        const answer = self.onmessage;
        self.onmessage = (event) => {
          if (event.data.kind === 'piece' && event.data.index === 1) ${fault};
          else answer(event);
        };`;
        await route.fulfill({ response: served, body: (await served.text()) + failing });
      });
      const whole = await convertVoice(page, JOINED_SECONDS);
      expect(warnings.join('\n')).toContain('Conversão MP3 em paralelo indisponível');
      expect(warnings.join('\n')).toContain('falha no meio');
      await page.close();
      expect(whole.bytes.equals(await aloneBytes())).toBe(true);
    },
  );

  // Eight hours are 1.4 GB of samples, which the page must never read whole.
  test.each([
    { name: 'ten minutes', minutes: 0 },
    { name: 'eight hours', minutes: 480 },
  ])(
    'a cancelled conversion of $name stops every worker; its progress rose until then, the page painting',
    { timeout: 300_000 },
    async ({ minutes }) => {
      const page = await openAudioPage('', 4);
      const closed: Promise<void>[] = [];
      page.on('worker', (worker) => closed.push(new Promise((resolve) => worker.once('close', () => resolve()))));
      await page.evaluate(async (minutes) => {
        const { convertWavToMp3, repeatedWav, voiceLikeWav } = window.morvaneAudio;
        const wav = minutes ? repeatedWav(voiceLikeWav(60).slice(44), minutes, 24_000) : voiceLikeWav(600);
        const run = { progress: [] as number[], framesAtProgress: [] as number[], frames: 0, error: '' };
        window.cancelled = run;
        const count = () => {
          run.frames += 1;
          if (!run.error) requestAnimationFrame(count);
        };
        requestAnimationFrame(count);
        const stop = new AbortController();
        window.cancel = stop;
        convertWavToMp3(wav, {
          signal: stop.signal,
          onProgress: (share) => {
            run.progress.push(share);
            run.framesAtProgress.push(run.frames);
          },
        }).then(
          () => (run.error = 'finished'),
          (error: Error) => (run.error = error.name),
        );
      }, minutes);
      // Frames painted between the first progress and a later one.
      await page.waitForFunction(() => {
        const { framesAtProgress } = window.cancelled;
        return framesAtProgress.length >= 3 && framesAtProgress.at(-1)! - framesAtProgress[0] >= 3;
      });
      await page.evaluate(() => window.cancel.abort());
      await page.waitForFunction(() => window.cancelled.error !== '');
      const run = await page.evaluate(() => window.cancelled);
      expect(run.error).toBe('AbortError');
      expect(
        run.progress.every(
          (share: number, i: number) => share > 0 && share < 1 && (i === 0 || share >= run.progress[i - 1]),
        ),
      ).toBe(true);
      expect(closed.length).toBeGreaterThanOrEqual(2);
      await Promise.all(closed);
      await page.close();
    },
  );

  test(
    'an hour of 24 kHz audio converts while the page keeps painting and answering',
    { timeout: 900_000 },
    async () => {
      const page = await openAudioPage();
      const run = await convertWhilePainting(page, 3600);
      // 128 kbit/s for an hour is 57.6 MB
      expect(run.size / 57_600_000).toBeCloseTo(1, 1);
      expect(run.frames).toBeGreaterThan(run.reports / 10);
      expect(run.seenWhileRunning).toBeGreaterThan(20);
      await page.close();
    },
  );

  test(
    'on the page alone the conversion works in slices between which the page paints',
    { timeout: 900_000 },
    async () => {
      const page = await openAudioPage();
      await page.route('**/mp3PieceWorker*', (route) => route.abort());
      const run = await convertWhilePainting(page, 150);
      expect(run.size / 2_400_000).toBeCloseTo(1, 1);
      // Slices last about 10 ms, so how many there are follows the machine's speed.
      expect(run.reports).toBeGreaterThan(10);
      expect(run.frames).toBeGreaterThan(run.reports / 10);
      expect(run.seenWhileRunning).toBeGreaterThan(5);
      await page.close();
    },
  );
});

// The voice-like signal converted in the page, and the MP3's bytes (in
// Base64 on the way: minutes of MP3 as a list of numbers take long to pass).
const convertVoice = async (page: Page, seconds: number) => {
  const { type, base64 } = await page.evaluate(async (seconds) => {
    const mp3 = await window.morvaneAudio.convertWavToMp3(window.morvaneAudio.voiceLikeWav(seconds));
    const bytes = new Uint8Array(await mp3.arrayBuffer());
    let text = '';
    for (let at = 0; at < bytes.length; at += 0x8000) text += String.fromCharCode(...bytes.subarray(at, at + 0x8000));
    return { type: mp3.type, base64: btoa(text) };
  }, seconds);
  return { type, bytes: Buffer.from(base64, 'base64') };
};

// An MP3's frame count and length as ffprobe reads them, and its sound as ffmpeg decodes it.
const inspect = (bytes: Uint8Array) =>
  withMp3File(bytes, (file) => {
    const out = execFileSync('ffprobe', [
      '-v',
      'error',
      '-count_frames',
      '-show_streams',
      '-show_format',
      '-of',
      'json',
      file,
    ]).toString();
    const probed = JSON.parse(out) as {
      streams: { nb_read_frames: string; codec_name: string }[];
      format: { duration: string };
    };
    expect(probed.streams[0].codec_name).toBe('mp3');
    const pcm = execFileSync('ffmpeg', ['-v', 'error', '-i', file, '-f', 's16le', '-ac', '1', '-'], {
      maxBuffer: 1 << 28,
    });
    return {
      frames: Number(probed.streams[0].nb_read_frames),
      duration: Number(probed.format.duration),
      samples: new Int16Array(pcm.buffer, pcm.byteOffset, pcm.length >> 1),
    };
  });

// Converts the voice-like signal while counting animation frames, and asks
// the page for its progress until it is done; each answer that arrives while
// the conversion runs is the page answering.
async function convertWhilePainting(page: Page, seconds: number) {
  await page.evaluate((seconds) => {
    const run = { frames: 0, reports: 0, progress: 0, done: false, size: 0, type: '' };
    window.run = run;
    const count = () => {
      run.frames += 1;
      if (!run.done) requestAnimationFrame(count);
    };
    requestAnimationFrame(count);
    void window.morvaneAudio
      .convertWavToMp3(window.morvaneAudio.voiceLikeWav(seconds), {
        onProgress: (share) => {
          run.reports += 1;
          run.progress = share;
        },
      })
      .then((mp3) => Object.assign(run, { done: true, size: mp3.size, type: mp3.type }));
  }, seconds);
  const seenWhileRunning = new Set<number>();
  for (;;) {
    const run = await page.evaluate(() => ({ ...window.run }));
    if (run.done) {
      expect(run.type).toBe('audio/mpeg');
      expect(run.progress).toBe(1);
      return { ...run, seenWhileRunning: seenWhileRunning.size } as {
        frames: number;
        reports: number;
        size: number;
        seenWhileRunning: number;
      };
    }
    if (run.progress > 0) seenWhileRunning.add(run.progress);
    await page.evaluate(
      () =>
        new Promise<void>((resolve) => {
          let left = 2;
          const next = () => (--left === 0 ? resolve() : requestAnimationFrame(next));
          requestAnimationFrame(next);
        }),
    );
  }
}

describe('the players’ spectrum', () => {
  test('follows the sound of a playing element, its energy in the lowest band, and rests when stopped', async () => {
    const page = await openAudioPage();
    const bars = async () => (await page.getByTestId('live-bars').textContent())!.split(' ').map(Number);
    const idle = Array(18).fill(8);
    expect(await bars()).toEqual(idle);
    await page.getByRole('button', { name: 'Tocar o sinal' }).click();
    // The signal's harmonics (140, 420 and 1,300 Hz) fall in the lowest
    // band, some of the highest one's leakage in the next; the upper half of
    // the bands hears nothing.
    await expect.poll(async () => (await bars())[0]).toBeGreaterThan(12);
    expect((await bars()).slice(9)).toEqual(Array(9).fill(4));
    await page.getByRole('button', { name: 'Parar o sinal' }).click();
    await expect.poll(bars).toEqual(idle);
    expect(await page.evaluate(() => window.violations)).toEqual([]);
    await page.close();
  });
});

describe('AudioSpectrum', () => {
  test.each(['light', 'dark'] as const)('its bars and states in the %s theme', async (theme) => {
    const page = await openAudioPage(theme === 'dark' ? '?theme=dark' : '');
    const extremes = page.getByTestId('extremes').locator('[data-spectrum-bar]');
    expect(await extremes.count()).toBe(10);
    const area = await page
      .getByTestId('extremes')
      .locator('[data-spectrum-bar]')
      .first()
      .evaluate((bar) => bar.parentElement!.clientHeight);
    const heights = await extremes.evaluateAll((bars) => bars.map((bar) => bar.getBoundingClientRect().height));
    expect(heights.map((height) => Math.round((100 * height) / area))).toEqual([
      12, 98, 32, 48, 96, 96, 48, 32, 98, 12,
    ]);
    expect(await page.locator('[data-spectrum-bar]').count()).toBe(36 * 3 + 10);
    await page.screenshot({ path: path.join(shots, `cloud-audio-${theme}.png`), fullPage: true });
    await page.close();
  });
});
