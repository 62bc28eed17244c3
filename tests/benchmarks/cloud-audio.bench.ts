// The cloud pages' audio, from a short answer to a long script: the MP3
// conversion of 60 s, 180 s and an hour of 24 kHz speech against the `lame`
// command on the same samples, in Chromium and in the real window, on 2, 4
// and all of the cores given to the run, three rounds each of the page alone
// and of what the app chooses for that length and that many cores, with how
// late the page's timers and frames came and the page processes' memory;
// eight hours once on all cores; then the merge of an hour of segments with
// the memory it takes. Each conversion is timed between two runs of `lame`
// on its length, so that a ratio is measured under the load of its moment.
//
//   cd tests && ../scripts/in-virtual-display.sh npx vitest run --config vitest.bench.config.mts benchmarks/cloud-audio.bench.ts
//   (after ./scripts/build.sh; the window's part needs the virtual display)
import { execFileSync } from 'node:child_process';
import { copyFileSync, cpSync, existsSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import type { Browser } from 'playwright-core';
import { afterAll, beforeAll, describe, test } from 'vitest';

import { mergeWavBlobs } from '../../ui/audio/wav/wavMerge';
import { writeWavFromPcm } from '../../ui/audio/wav/wavFile';
import { launchChromiumBrowser } from '../support/chromium';
import { runScenarioInDevHost } from '../support/dev-host-scenario';
import { tempDir } from '../support/process';
import { serveFolder } from '../support/static-server';
import { buildTestPages } from '../support/test-pages';

declare global {
  interface Window {
    // the conversion below, put into the page
    convertInPage: typeof convertInPage;
  }
}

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
    execFileSync('sox', [
      spoken,
      '-r',
      String(RATE),
      '-c',
      '1',
      '-b',
      '16',
      '-e',
      'signed-integer',
      '-t',
      'raw',
      resampled,
    ]);
    const bytes = readFileSync(resampled);
    return new Int16Array(bytes.buffer, bytes.byteOffset, bytes.length >> 1);
  } finally {
    folder.remove();
  }
}

function tiled(piece: Int16Array, count: number): Int16Array {
  const samples = new Int16Array(count);
  for (let at = 0; at < count; at += piece.length)
    samples.set(piece.subarray(0, Math.min(piece.length, count - at)), at);
  return samples;
}

const mb = (bytes: number) => `${(bytes / 1e6).toFixed(1)} MB`;
let voice: Int16Array;

beforeAll(() => {
  voice = speech();
});

// Called in the page with `window.morvaneAudio` of the audio test page: the
// conversion of `minutes` of the speech `piece` repeated, on the page alone
// (`cores` null: no workers) or as the app chooses for a machine of `cores`
// cores, with the workers it started; and how late a 10 ms timer and the
// animation frames came meanwhile, and when. It refers to nothing outside
// itself, so that the window's scenario can carry its text.
async function convertInPage({
  piece,
  minutes,
  rate,
  cores,
}: {
  piece: Int16Array;
  minutes: number;
  rate: number;
  cores: number | null;
}) {
  const { convertWavToMp3, repeatedWav, writeWavFromPcm } = window.morvaneAudio;
  const worker = window.Worker;
  let workers = 0;
  const CountedWorker = class extends worker {
    constructor(...args: ConstructorParameters<typeof Worker>) {
      super(...args);
      workers += 1;
    }
  };
  (window as { Worker?: unknown }).Worker = cores === null ? undefined : CountedWorker;
  Object.defineProperty(navigator, 'hardwareConcurrency', { configurable: true, get: () => cores ?? 1 });
  try {
    const samples = new Int16Array(rate * 60);
    for (let at = 0; at < samples.length; at += piece.length)
      samples.set(piece.subarray(0, Math.min(piece.length, samples.length - at)), at);
    const wav: Blob = repeatedWav(new Blob([samples]), minutes, rate);
    // The encoder file is fetched before the clock starts.
    await convertWavToMp3(writeWavFromPcm(new Uint8Array(4800), rate, 1));
    workers = 0;
    const started = performance.now();
    let late = 0;
    let lateAt = 0;
    let expected = started + 10;
    const timer = setInterval(() => {
      const now = performance.now();
      if (now - expected > late) [late, lateAt] = [now - expected, now - started];
      expected = now + 10;
    }, 10);
    let frames = 0;
    let frameGap = 0;
    let gapAt = 0;
    let lastFrame = started;
    let counting = true;
    const frame = (now: number) => {
      frames += 1;
      if (now - lastFrame > frameGap) [frameGap, gapAt] = [now - lastFrame, now - started];
      lastFrame = now;
      if (counting) requestAnimationFrame(frame);
    };
    requestAnimationFrame(frame);
    const mp3: Blob = await convertWavToMp3(wav);
    const ms = performance.now() - started;
    counting = false;
    clearInterval(timer);
    // Its last frame, which a blob the browser could not keep would not give.
    const readable = await mp3
      .slice(-384)
      .arrayBuffer()
      .then(
        (tail) => new Uint8Array(tail)[0] === 0xff,
        () => false,
      );
    return { ms, size: mp3.size, type: mp3.type, readable, workers, late, lateAt, frames, frameGap, gapAt };
  } finally {
    window.Worker = worker;
  }
}

type PageResult = Awaited<ReturnType<typeof convertInPage>>;
interface Order {
  minutes: number;
  cores: number | null;
}
// One engine on `cores` cores: runs the orders in one page, then ends.
interface EngineRun {
  convert: (order: Order) => Promise<PageResult>;
  close: () => Promise<unknown>;
}

// Seconds of `lame` on `minutes` of the same samples as the page converts;
// beyond an hour, the hour's times as many.
function timeLame(folder: string, minutes: number): number {
  const run = Math.min(minutes, 60);
  const input = path.join(folder, `speech-${run}.raw`);
  if (!existsSync(input)) writeFileSync(input, tiled(voice, RATE * 60 * run));
  const started = performance.now();
  execFileSync(
    'lame',
    [
      '-r',
      '-s',
      '24',
      '--bitwidth',
      '16',
      '--signed',
      '--little-endian',
      '-m',
      'm',
      '-b',
      '128',
      '--cbr',
      '--quiet',
      input,
      path.join(folder, 'lame.mp3'),
    ],
    { stdio: 'ignore' },
  );
  return ((performance.now() - started) / 1000) * (minutes / run);
}

const load = () => readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' ');

// The resident memory of this run's page processes (Chromium's renderers,
// the window's web process), sampled while `work` runs: the most seen.
async function peakPageMemory<T>(work: Promise<T>): Promise<{ result: T; peak: number }> {
  const pageProcesses = () => {
    const parents = new Map<number, number>();
    for (const entry of readdirSync('/proc').filter((name) => /^\d+$/.test(name))) {
      try {
        parents.set(
          Number(entry),
          Number(
            readFileSync(`/proc/${entry}/stat`, 'utf8')
              .replace(/^.*\) /, '')
              .split(' ')[1],
          ),
        );
      } catch {
        // gone since the folder was read
      }
    }
    const ours = (pid: number): boolean =>
      pid === process.pid || (pid > 1 && parents.has(pid) && ours(parents.get(pid)!));
    return [...parents.keys()].filter((pid) => {
      try {
        const command = readFileSync(`/proc/${pid}/cmdline`, 'utf8');
        return (command.includes('--type=renderer') || command.includes('WebKitWebProcess')) && ours(pid);
      } catch {
        return false;
      }
    });
  };
  const resident = (pid: number) => {
    try {
      return Number(/VmRSS:\s+(\d+)/.exec(readFileSync(`/proc/${pid}/status`, 'utf8'))?.[1] ?? 0) * 1024;
    } catch {
      return 0;
    }
  };
  let peak = 0;
  const sample = () =>
    (peak = Math.max(
      peak,
      pageProcesses().reduce((sum, pid) => sum + resident(pid), 0),
    ));
  const sampler = setInterval(sample, 500);
  try {
    return { result: await work, peak };
  } finally {
    clearInterval(sampler);
  }
}

// The cores this process may use, and a way to keep it (with every thread,
// and every process it starts from then on) to the first `count` of them.
const ownCores = (): number[] =>
  /Cpus_allowed_list:\s*(\S+)/
    .exec(readFileSync('/proc/self/status', 'utf8'))![1]
    .split(',')
    .flatMap((range) => {
      const [from, to = from] = range.split('-').map(Number);
      return Array.from({ length: to - from + 1 }, (_, k) => from + k);
    });
const pinTo = (cores: number[]) =>
  execFileSync('taskset', ['-a', '-p', '-c', cores.join(','), String(process.pid)], { stdio: 'ignore' });

// `lame` is its seconds for the same length.
const ratioToLame = (ms: number, lame: number) => lame / (ms / 1000);

const length = (minutes: number) => (minutes < 60 ? `${minutes * 60} s` : `${minutes / 60} h`);
const who = (order: Order, workers: number) =>
  order.cores === null
    ? 'page alone'
    : workers === 0
      ? 'app: page alone'
      : `app: ${workers} worker${workers === 1 ? '' : 's'}`;
// What the app has to reach against `lame` at that length.
const lameGoal = (minutes: number) => (minutes >= 60 ? ' (goal: at least 0.5x)' : '');

function report(engine: string, cores: number, order: Order, result: PageResult, peak: number, lame: number) {
  const taken = result.ms / 1000;
  console.log(
    `${engine}, ${cores} cores: MP3 of ${length(order.minutes)} of 24 kHz speech, ${who(order, result.workers)}: ${taken.toFixed(2)} s (${((order.minutes * 60) / taken).toFixed(0)}x realtime); ` +
      `then lame ${lame.toFixed(2)} s; ${mb(result.size)} ${result.type}${result.readable ? '' : ' NOT READABLE'}; ` +
      `10 ms timer late by ${result.late.toFixed(0)} ms at most (at ${(result.lateAt / 1000).toFixed(1)} s), ` +
      `${result.frames} frames, longest gap ${result.frameGap.toFixed(0)} ms (at ${(result.gapAt / 1000).toFixed(1)} s); ` +
      `the page's processes at most ${mb(peak)} resident; load ${load()}`,
  );
}

const median = (values: number[]) => [...values].sort((a, b) => a - b)[values.length >> 1];
const least = (values: number[]) => Math.min(...values);

// On 2, 4 and all the cores, at each length: `ROUNDS` rounds of the page
// alone and the app's choice, each `tries` times in turn, the first of a
// round the other one than in the round before (a page converts faster once
// it has converted before), with `lame` run on that length before and after
// every conversion; then eight hours on all cores. Other work on the machine
// only ever adds time, and a burst of it can double a short run: each
// figure of a round is the least time of its kind in that round, each ratio
// to `lame` takes the least `lame` of the round, and each comparison with
// the page alone the page alone of its own round. The medians say which way
// the rounds went.
const ROUNDS = 3;
const MINUTES = [1, 3, 60];
// An hour's run lasts long enough that a burst hardly shows.
const tries = (minutes: number) => (minutes < 60 ? 3 : 1);
async function measureAgainstLame(engine: string, open: (cores: number) => Promise<EngineRun>) {
  const folder = tempDir('morvane-bench-lame-');
  const all = ownCores();
  try {
    for (const count of new Set([2, 4, all.length].filter((count) => count <= all.length))) {
      pinTo(all.slice(0, count));
      const run = await open(count);
      try {
        for (const minutes of MINUTES) {
          const alone: number[] = [];
          const app: number[] = [];
          let workers = 0;
          for (let round = 0; round < ROUNDS; round += 1) {
            const kinds: Order[] = [
              { minutes, cores: null },
              { minutes, cores: count },
            ];
            const orders = Array.from({ length: tries(minutes) }, () =>
              round % 2 ? [...kinds].reverse() : kinds,
            ).flat();
            const times = new Map<Order, number[]>(kinds.map((kind) => [kind, []]));
            const lames = [timeLame(folder.dir, minutes)];
            for (const order of orders) {
              const { result, peak } = await peakPageMemory(run.convert(order));
              lames.push(timeLame(folder.dir, minutes));
              times.get(order)!.push(result.ms);
              if (order.cores !== null) workers = result.workers;
              report(engine, count, order, result, peak, lames.at(-1)!);
            }
            const lame = least(lames);
            const [byAlone, byApp] = kinds.map((kind) => ratioToLame(least(times.get(kind)!), lame));
            alone.push(byAlone);
            app.push(byApp);
            console.log(
              `${engine}, ${count} cores, ${length(minutes)}, round ${round + 1}, least times: page alone ${(least(times.get(kinds[0])!) / 1000).toFixed(2)} s, ` +
                `${who(kinds[1], workers)} ${(least(times.get(kinds[1])!) / 1000).toFixed(2)} s, lame ${lame.toFixed(2)} s: ${(byApp / byAlone).toFixed(2)}x the page alone`,
            );
          }
          const versusAlone = app.map((ratio, round) => ratio / alone[round]);
          console.log(
            `${engine}, ${count} cores, ${length(minutes)}, median of ${ROUNDS} rounds: page alone ${median(alone).toFixed(2)}x lame, ` +
              `${who({ minutes, cores: count }, workers)} ${median(app).toFixed(2)}x lame${lameGoal(minutes)}, ` +
              `${median(versusAlone).toFixed(2)}x the page alone (goal: at least 0.95; rounds ${versusAlone.map((value) => value.toFixed(2)).join(', ')})`,
          );
        }
        if (count === all.length) {
          const order = { minutes: 480, cores: count };
          const before = timeLame(folder.dir, order.minutes);
          const { result, peak } = await peakPageMemory(run.convert(order));
          const lame = least([before, timeLame(folder.dir, order.minutes)]);
          report(engine, count, order, result, peak, lame);
          console.log(
            `${engine}, ${count} cores, 8 h: ${who(order, result.workers)} ${ratioToLame(result.ms, lame).toFixed(2)}x lame (goal: at least 0.5x)`,
          );
        }
      } finally {
        await run.close();
        pinTo(all);
      }
    }
  } finally {
    folder.remove();
  }
}

describe('in Chromium', () => {
  let pages: Awaited<ReturnType<typeof serveFolder>>;
  beforeAll(async () => {
    pages = await serveFolder(await buildTestPages());
  });
  afterAll(() => pages?.close());

  test('MP3 conversion of 24 kHz speech against lame', async () => {
    await measureAgainstLame('Chromium', async () => {
      const browser: Browser = await launchChromiumBrowser();
      const page = await browser.newPage();
      await page.goto(`${pages.url}/audio.html`);
      await page.waitForFunction(() => 'morvaneAudio' in window);
      await page.evaluate(`globalThis.__name ??= (f) => f; window.convertInPage = ${convertInPage.toString()}`);
      return {
        convert: (order) =>
          page.evaluate(({ piece, ...order }) => window.convertInPage({ piece: Int16Array.from(piece), ...order }), {
            piece: Array.from(voice),
            rate: RATE,
            ...order,
          }),
        close: () => browser.close(),
      };
    });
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
    cleanups.push(pages.remove);
    cpSync(await buildTestPages(), pages.dir, { recursive: true });
    copyFileSync(path.join(pages.dir, 'audio.html'), path.join(pages.dir, 'index.html'));
    const body = `
      globalThis.__name ??= (f) => f;
      const convertInPage = ${convertInPage.toString()};
      await until(() => window.morvaneAudio, 'the audio page');
      const piece = new Int16Array(await (await fetch('/speech.raw')).arrayBuffer());
      await fetch('/result', { method: 'POST', body: 'null' });
      for (;;) {
        const order = await (await fetch('/next')).json();
        if (!order) break;
        const result = await convertInPage({ piece, rate: ${RATE}, ...order });
        await fetch('/result', { method: 'POST', body: JSON.stringify(result) });
      }
      post({ done: true });
    `;
    await measureAgainstLame('Real window (WebKitGTK)', async () => {
      const home = tempDir('morvane-bench-home-');
      const asks = channel<(order: Order | null) => void>();
      const results = channel<PageResult>();
      const routes: Parameters<typeof runScenarioInDevHost>[4] = {
        '/speech.raw': (_, response) =>
          response
            .writeHead(200, { 'Content-Type': 'application/octet-stream' })
            .end(Buffer.from(voice.buffer, voice.byteOffset, voice.byteLength)),
        '/next': (_, response) =>
          asks.put((order) =>
            response.writeHead(200, { 'Content-Type': 'application/json' }).end(JSON.stringify(order)),
          ),
        '/result': (request, response) => {
          let text = '';
          request.on('data', (chunk) => (text += chunk));
          request.on('end', () => {
            response.writeHead(204).end();
            results.put(JSON.parse(text));
          });
        },
      };
      const host = runScenarioInDevHost(pages.dir, home.dir, body, cleanups, routes);
      const ended = host.then((report) => {
        throw new Error(`the window's scenario ended: ${JSON.stringify(report)}`);
      });
      await Promise.race([results.take(), ended]);
      return {
        convert: async (order) => {
          (await asks.take())(order);
          return Promise.race([results.take(), ended]);
        },
        close: async () => {
          (await asks.take())(null);
          await host;
          home.remove();
        },
      };
    });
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
