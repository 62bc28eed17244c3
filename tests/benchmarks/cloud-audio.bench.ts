// The cloud pages' audio at the length of a long script: the MP3 conversion
// of an hour of 24 kHz speech in Chromium (in workers, as many as the
// machine's cores up to four), as a ratio to realtime, and the
// merge of an hour of segments with the memory it takes.
//
//   cd tests && npx vitest run --config vitest.bench.config.mts
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { beforeAll, describe, test } from 'vitest';

import { mergeWavBlobs } from '../../ui/cloud/wavMerge';
import { writeWavFromPcm } from '../../ui/lib/wavFile';
import { testPagesInChromium } from '../support/pages-in-chromium';
import { tempDir } from '../support/process';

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

describe('in Chromium', () => {
  const session = testPagesInChromium();

  // The page alone is what the conversion falls back to where workers cannot start.
  test.each([
    ['in workers', HOUR, false],
    ['on the page alone', 600, true],
  ])('MP3 conversion of 24 kHz speech %s', async (where, seconds, alone) => {
    const page = await session.browser.newPage();
    if (alone) await page.route('**/mp3PieceWorker*', (route) => route.abort());
    await page.goto(`${session.pages.url}/audio.html`);
    await page.waitForFunction(() => 'morvaneAudio' in window);
    const result = await page.evaluate(
      async ({ piece, seconds, rate }) => {
        const { convertWavToMp3, writeWavFromPcm } = window.morvaneAudio;
        const voice = Int16Array.from(piece);
        const samples = new Int16Array(rate * seconds);
        for (let at = 0; at < samples.length; at += voice.length) samples.set(voice.subarray(0, Math.min(voice.length, samples.length - at)), at);
        const wav = writeWavFromPcm(new Uint8Array(samples.buffer), rate, 1);
        // The encoder file loads before the clock starts.
        await convertWavToMp3(writeWavFromPcm(new Uint8Array(4800), rate, 1));
        const started = performance.now();
        const mp3 = await convertWavToMp3(wav);
        return { ms: performance.now() - started, size: mp3.size, type: mp3.type, workers: window.morvaneAudio.mp3WorkerCount() };
      },
      { piece: Array.from(voice), seconds, rate: RATE },
    );
    console.log(
      `MP3 of ${seconds / 60} min of 24 kHz speech ${where}${alone ? '' : ` (up to ${result.workers})`}: ${(result.ms / 1000).toFixed(1)} s, ` +
        `${(seconds / (result.ms / 1000)).toFixed(1)}x realtime (goal: at least 60x), ${mb(result.size)} ${result.type}`,
    );
    await page.close();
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
