// The cloud pages' audio at the length of a long script: the MP3 conversion
// of an hour of 24 kHz speech against the `lame` command on the same samples, in
// Chromium and in the real window, with workers at one (the page alone), two,
// four and all of the machine's cores, and the page's timers and frames while
// it runs; then the merge of an hour of segments with the memory it takes.
// Each conversion is timed between two runs of `lame`, so that a ratio is
// measured under the load of its moment.
//
//   cd tests && npx vitest run --config vitest.bench.config.mts benchmarks/cloud-audio.bench.ts
//   (the window's part under scripts/in-virtual-display.sh, after ./scripts/build.sh)
import { execFileSync } from 'node:child_process';
import { copyFileSync, cpSync, existsSync, readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { afterAll, beforeAll, describe, test } from 'vitest';

import { mergeWavBlobs } from '../../ui/audio/wav/wavMerge';
import { writeWavFromPcm } from '../../ui/audio/wav/wavFile';
import { runScenarioInDevHost } from '../support/dev-host-scenario';
import { testPagesInChromium } from '../support/pages-in-chromium';
import { tempDir } from '../support/process';
import { buildTestPages } from '../support/test-pages';

const HOUR = 3600;
const RATE = 24_000;
const text =
  'Era uma vez uma cidade à beira do rio, onde cada manhã começava com o som dos barcos e das vozes do mercado. ' +
  'Os moradores contavam histórias antigas enquanto a luz subia devagar sobre os telhados, e ninguém tinha pressa.';

// About twenty seconds of speech at 24 kHz mono, 16-bit, without its head.
function speech(): Int16Array {
  const folder = tempDir('morvane-bench-');
  try {
    const spoken = path.join(folder.dir, 'spoken.wav');
    const resampled = path.join(folder.dir, 'speech.raw');
    execFileSync('espeak-ng', ['-v', 'pt-br', '-s', '150', '-w', spoken, text]);
    execFileSync('sox', [spoken, '-r', String(RATE), '-c', '1', '-b', '16', '-e', 'signed-integer', '-t', 'raw', resampled]);
    const bytes = readFileSync(resampled);
    return new Int16Array(bytes.buffer, bytes.byteOffset, bytes.length >> 1);
  } finally {
    folder.remove();
  }
}

function tiled(piece: Int16Array, count: number): Int16Array {
  const samples = new Int16Array(count);
  for (let at = 0; at < count; at += piece.length) samples.set(piece.subarray(0, Math.min(piece.length, count - at)), at);
  return samples;
}

const mb = (bytes: number) => `${(bytes / 1e6).toFixed(1)} MB`;
let voice: Int16Array;

beforeAll(() => {
  voice = speech();
});

// Called in the page with `window.morvaneAudio` of the audio test page:
// the conversion of `seconds` of the speech `piece` repeated, with
// `workers` as the machine's core count, and how late a 10 ms timer and the
// animation frames came meanwhile. It refers to nothing outside itself, so
// that the window's scenario can carry its text.
async function convertInPage({ piece, seconds, rate, workers }: { piece: Int16Array; seconds: number; rate: number; workers: number }) {
  const { convertWavToMp3, writeWavFromPcm } = (window as any).morvaneAudio;
  Object.defineProperty(navigator, 'hardwareConcurrency', { configurable: true, get: () => workers });
  const samples = new Int16Array(rate * seconds);
  for (let at = 0; at < samples.length; at += piece.length) samples.set(piece.subarray(0, Math.min(piece.length, samples.length - at)), at);
  const wav = writeWavFromPcm(new Uint8Array(samples.buffer), rate, 1);
  // The encoder file loads before the clock starts.
  await convertWavToMp3(writeWavFromPcm(new Uint8Array(4800), rate, 1));
  let late = 0;
  let expected = performance.now() + 10;
  const timer = setInterval(() => {
    const now = performance.now();
    late = Math.max(late, now - expected);
    expected = now + 10;
  }, 10);
  let frames = 0;
  let frameGap = 0;
  let lastFrame = performance.now();
  let counting = true;
  const frame = (now: number) => {
    frames += 1;
    frameGap = Math.max(frameGap, now - lastFrame);
    lastFrame = now;
    if (counting) requestAnimationFrame(frame);
  };
  requestAnimationFrame(frame);
  const started = performance.now();
  const mp3: Blob = await convertWavToMp3(wav);
  const ms = performance.now() - started;
  counting = false;
  clearInterval(timer);
  return { ms, size: mp3.size, type: mp3.type, late, frames, frameGap };
}

type PageRun = (seconds: number, workers: number) => Promise<Awaited<ReturnType<typeof convertInPage>>>;

// Seconds of `lame` on the same samples as the page converts.
function timeLame(folder: string, seconds: number): number {
  const input = path.join(folder, `speech-${seconds}.raw`);
  if (!existsSync(input)) writeFileSync(input, tiled(voice, RATE * seconds));
  const started = performance.now();
  execFileSync('lame', ['-r', '-s', '24', '--bitwidth', '16', '--signed', '--little-endian', '-m', 'm', '-b', '128', '--cbr', '--quiet', input, path.join(folder, 'lame.mp3')], { stdio: 'ignore' });
  return (performance.now() - started) / 1000;
}

const load = () => readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' ');

// An hour at each count of workers, each between two runs of `lame` on the
// same samples; prints the ratios to `lame` and to one thread.
async function measureAgainstLame(engine: string, cores: number, run: PageRun) {
  const folder = tempDir('morvane-bench-lame-');
  try {
    let oneThread = 0;
    const seconds = HOUR;
    for (const workers of new Set([1, 2, 4, cores])) {
      const before = timeLame(folder.dir, seconds);
      const result = await run(seconds, workers);
      const after = timeLame(folder.dir, seconds);
      const lame = (before + after) / 2;
      const taken = result.ms / 1000;
      if (workers === 1) oneThread = taken;
      const versusOne = `, ${(oneThread / taken).toFixed(2)}x one thread`;
      console.log(
        `${engine}: MP3 of ${seconds / 60} min of 24 kHz speech, ${workers === 1 ? 'page alone' : `${workers} workers`}: ${taken.toFixed(1)} s ` +
          `(${(seconds / taken).toFixed(0)}x realtime); lame ${lame.toFixed(1)} s: ${(lame / taken).toFixed(2)}x lame (goal: at least 0.5x)${versusOne}; ` +
          `${mb(result.size)} ${result.type}; 10 ms timer late by ${result.late.toFixed(0)} ms at most, ${result.frames} frames, longest gap ${result.frameGap.toFixed(0)} ms; load ${load()}`,
      );
    }
  } finally {
    folder.remove();
  }
}

describe('in Chromium', () => {
  const session = testPagesInChromium();

  test('MP3 conversion of 24 kHz speech against lame', async () => {
    const page = await session.browser.newPage();
    await page.goto(`${session.pages.url}/audio.html`);
    await page.waitForFunction(() => 'morvaneAudio' in window);
    const cores = await page.evaluate(() => navigator.hardwareConcurrency);
    await page.evaluate(`globalThis.__name ??= (f) => f; window.convertInPage = ${convertInPage.toString()}`);
    await measureAgainstLame('Chromium', cores, (seconds, workers) =>
      page.evaluate(({ piece, seconds, rate, workers }) => (window as any).convertInPage({ piece: Int16Array.from(piece), seconds, rate, workers }), {
        piece: Array.from(voice),
        seconds,
        rate: RATE,
        workers,
      }),
    );
    await page.close();
  });
});

// A queue between the page's requests and the measuring side.
function channel<T>() {
  const items: T[] = [];
  const waiting: ((item: T) => void)[] = [];
  return {
    put: (item: T) => (waiting.length ? waiting.shift()!(item) : items.push(item)),
    take: () => (items.length ? Promise.resolve(items.shift()!) : new Promise<T>((resolve) => waiting.push(resolve))),
  };
}

// The same page in the real window: the development host shows the audio
// test page with a scenario that fetches each run from /next and posts its
// result to /result, so that `lame` runs between them.
describe('in the real window', () => {
  const cleanups: (() => unknown)[] = [];
  afterAll(async () => {
    while (cleanups.length) await cleanups.pop()!();
  });

  test('MP3 conversion of 24 kHz speech against lame', async () => {
    const pages = tempDir('morvane-bench-window-');
    const home = tempDir('morvane-bench-home-');
    cleanups.push(pages.remove, home.remove);
    cpSync(await buildTestPages(), pages.dir, { recursive: true });
    copyFileSync(path.join(pages.dir, 'audio.html'), path.join(pages.dir, 'index.html'));

    const asks = channel<(order: object | null) => void>();
    const results = channel<any>();
    const routes: Parameters<typeof runScenarioInDevHost>[4] = {
      '/speech.raw': (_, response) => response.writeHead(200, { 'Content-Type': 'application/octet-stream' }).end(Buffer.from(voice.buffer, voice.byteOffset, voice.byteLength)),
      '/next': (_, response) => asks.put((order) => response.writeHead(200, { 'Content-Type': 'application/json' }).end(JSON.stringify(order))),
      '/result': (request, response) => {
        let body = '';
        request.on('data', (chunk) => (body += chunk));
        request.on('end', () => {
          response.writeHead(204).end();
          results.put(JSON.parse(body));
        });
      },
    };
    const body = `
      globalThis.__name ??= (f) => f;
      const convertInPage = ${convertInPage.toString()};
      await until(() => window.morvaneAudio, 'the audio page');
      const piece = new Int16Array(await (await fetch('/speech.raw')).arrayBuffer());
      await fetch('/result', { method: 'POST', body: JSON.stringify({ cores: navigator.hardwareConcurrency }) });
      for (;;) {
        const order = await (await fetch('/next')).json();
        if (!order) break;
        const result = await convertInPage({ piece, rate: ${RATE}, ...order });
        await fetch('/result', { method: 'POST', body: JSON.stringify(result) });
      }
      post({ done: true });
    `;
    const host = runScenarioInDevHost(pages.dir, home.dir, body, cleanups, routes);
    const ended = host.then((report) => {
      throw new Error(`the window's scenario ended: ${JSON.stringify(report)}`);
    });
    const { cores } = await Promise.race([results.take(), ended]);
    await measureAgainstLame('Real window (WebKitGTK)', cores, async (seconds, workers) => {
      (await asks.take())({ seconds, workers });
      return Promise.race([results.take(), ended]);
    });
    (await asks.take())(null);
    await host;
  });
});

// Half an hour and an hour, to show how the cost grows.
test.each([30, 60])('merge of %i one-minute segments', async (count) => {
  const minute = tiled(voice, RATE * 60);
  const segments = Array.from({ length: count }, () => writeWavFromPcm(new Uint8Array(minute.slice().buffer), RATE, 1));
  const before = process.memoryUsage().rss;
  let peak = before;
  const sampler = setInterval(() => (peak = Math.max(peak, process.memoryUsage().rss)), 1);
  const started = performance.now();
  const merged = await mergeWavBlobs(segments);
  const ms = performance.now() - started;
  const mergePeak = Math.max(peak, process.memoryUsage().rss) - before;
  const bytes = new Uint8Array(await merged.arrayBuffer());
  clearInterval(sampler);
  const readPeak = Math.max(peak, process.memoryUsage().rss) - before;
  console.log(
    `merge of ${count} one-minute segments: ${ms.toFixed(0)} ms, output ${mb(merged.size)}; memory above the segments: ` +
      `${mb(mergePeak)} for the merge, ${mb(readPeak)} once its ${mb(bytes.length)} are read (goal: linear, at most twice the output)`,
  );
});
