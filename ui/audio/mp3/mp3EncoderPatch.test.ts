// @vitest-environment node
// The encoder file the page loads is the package's, made to reuse its work
// arrays by scripts/patch-mp3-encoder.mjs, which keeps the package's own
// file beside it: both must write the very same bytes, and the build takes
// only the patched one.
import { execFileSync, spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { afterAll, beforeAll, describe, expect, test } from 'vitest';

import type { Mp3EncoderLibrary } from './mp3EncoderLoader';
import { BlockFeeder, KBPS, Mp3Output } from './mp3Encoding';

const here = path.dirname(fileURLToPath(import.meta.url));
const dist = path.join(here, '../../node_modules/@breezystack/lamejs/dist');
const load = (file: string) =>
  new Function(`${readFileSync(path.join(dist, file), 'utf8')};return lamejs`)() as Mp3EncoderLibrary;

const sentences = [
  'Era uma vez uma cidade à beira do rio, onde cada manhã começava com o som dos barcos e das vozes do mercado.',
  'Os moradores contavam histórias antigas enquanto a luz subia devagar sobre os telhados, e ninguém tinha pressa.',
  'Quando chovia, as crianças corriam pelas ruas de pedra; à noite, o vento trazia o cheiro do mar e de pão quente.',
];

// Speech at `rate`, 16-bit mono, at least `seconds` long: the sentences
// spoken at three speeds, one after another, cut to length.
function speech(rate: number, seconds: number): Int16Array {
  const folder = mkdtempSync(path.join(tmpdir(), 'morvane-mp3-patch-'));
  try {
    const parts = [130, 155, 180].map((speed) => {
      const spoken = path.join(folder, `${speed}.wav`);
      execFileSync('espeak-ng', ['-v', 'pt-br', '-s', String(speed), '-w', spoken, sentences.join(' ')]);
      return execFileSync(
        'sox',
        [spoken, '-r', String(rate), '-c', '1', '-b', '16', '-e', 'signed-integer', '-t', 'raw', '-'],
        { maxBuffer: 1 << 28 },
      );
    });
    const bytes = Buffer.concat(parts);
    const all = new Int16Array(bytes.buffer, bytes.byteOffset, bytes.length >> 1);
    expect(all.length).toBeGreaterThanOrEqual(rate * seconds);
    return all.slice(0, rate * seconds);
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
}

function interleaved(left: Int16Array, right: Int16Array): Int16Array {
  const both = new Int16Array(left.length * 2);
  for (let i = 0; i < left.length; i += 1) [both[2 * i], both[2 * i + 1]] = [left[i], right[i]];
  return both;
}

function noise(samples: number): Int16Array {
  let seed = 12_345;
  return Int16Array.from({ length: samples }, () => {
    seed = (seed * 1_103_515_245 + 12_345) >>> 0;
    return (seed >>> 16) - 32_768;
  });
}

async function encode(
  library: Mp3EncoderLibrary,
  samples: Int16Array,
  channels: number,
  rate: number,
): Promise<Buffer> {
  const output = new Mp3Output();
  const feeder = new BlockFeeder(new library.Mp3Encoder(channels, rate, KBPS), channels, output);
  feeder.feedAll(samples);
  feeder.finish();
  return Buffer.from(await output.blob().arrayBuffer());
}

let pristine: Mp3EncoderLibrary;
let patched: Mp3EncoderLibrary;
beforeAll(() => {
  pristine = load('lamejs.iife.pristine.js');
  patched = load('lamejs.iife.js');
});

describe('the patched MP3 encoder', () => {
  test('is not the package file itself', () => {
    expect(readFileSync(path.join(dist, 'lamejs.iife.js'), 'utf8')).not.toBe(
      readFileSync(path.join(dist, 'lamejs.iife.pristine.js'), 'utf8'),
    );
  });

  test.each([
    { name: 'a minute of 24 kHz mono speech', make: () => speech(24_000, 60), channels: 1, rate: 24_000 },
    {
      name: '8 s of 44.1 kHz stereo speech, a voice a side',
      make: () => interleaved(speech(44_100, 8), speech(44_100, 16).subarray(44_100 * 8)),
      channels: 2,
      rate: 44_100,
    },
    { name: '6 s of 16 kHz mono speech', make: () => speech(16_000, 6), channels: 1, rate: 16_000 },
    { name: '3 s of loud noise at 48 kHz', make: () => noise(48_000 * 3), channels: 1, rate: 48_000 },
    { name: '3 s of silence at 24 kHz stereo', make: () => new Int16Array(24_000 * 3 * 2), channels: 2, rate: 24_000 },
    { name: 'less than one frame', make: () => speech(24_000, 1).subarray(0, 300), channels: 1, rate: 24_000 },
  ])('writes the bytes of the package encoder for $name', { timeout: 300_000 }, async ({ make, channels, rate }) => {
    const samples = make();
    const expected = await encode(pristine, samples, channels, rate);
    expect(expected.length).toBeGreaterThan(0);
    expect((await encode(patched, samples, channels, rate)).equals(expected)).toBe(true);
  });

  test('two encoders used in turn keep to their own streams', { timeout: 300_000 }, async () => {
    const voice = speech(24_000, 10);
    const tone = Int16Array.from({ length: 44_100 * 4 }, (_, i) =>
      Math.round(8000 * Math.sin((2 * Math.PI * 440 * i) / 44_100)),
    );
    const outputs = [new Mp3Output(), new Mp3Output()];
    const inputs = [voice, tone];
    const feeders = [
      new BlockFeeder(new patched.Mp3Encoder(1, 24_000, KBPS), 1, outputs[0]),
      new BlockFeeder(new patched.Mp3Encoder(2, 44_100, KBPS), 2, outputs[1]),
    ];
    const at = [0, 0];
    while (feeders.some((feeder, k) => at[k] < feeder.frames(inputs[k]))) {
      feeders.forEach((feeder, k) => {
        if (at[k] < feeder.frames(inputs[k])) at[k] = feeder.feed(inputs[k], at[k]);
      });
    }
    feeders.forEach((feeder) => feeder.finish());
    const streams = await Promise.all(outputs.map(async (output) => Buffer.from(await output.blob().arrayBuffer())));
    expect(streams[0].equals(await encode(pristine, voice, 1, 24_000))).toBe(true);
    expect(streams[1].equals(await encode(pristine, tone, 2, 44_100))).toBe(true);
  });
});

describe("the build's check of the encoder it embeds", () => {
  const check = (file: string) =>
    spawnSync('node', [path.join(here, '../../../scripts/check-mp3-encoder.mjs'), file], { encoding: 'utf8' });
  let folder = '';
  beforeAll(() => {
    folder = mkdtempSync(path.join(tmpdir(), 'morvane-mp3-check-'));
  });
  afterAll(() => rmSync(folder, { recursive: true, force: true }));

  test('passes the patched file', () => {
    expect(check(path.join(dist, 'lamejs.iife.js'))).toMatchObject({ status: 0, stderr: '' });
  });

  test.each([
    {
      name: "the package's own file, as a plain npm ci leaves it",
      make: () => path.join(dist, 'lamejs.iife.pristine.js'),
    },
    {
      name: 'the patched file with one byte changed',
      make: () => {
        const bytes = readFileSync(path.join(dist, 'lamejs.iife.js'));
        bytes[bytes.length >> 1] ^= 1;
        const file = path.join(folder, 'changed.js');
        writeFileSync(file, bytes);
        return file;
      },
    },
    { name: 'no file', make: () => path.join(folder, 'missing.js') },
  ])('stops on $name, naming the fix', ({ make }) => {
    const file = make();
    const result = check(file);
    expect(result.status).toBe(1);
    expect(result.stderr).toContain(`${file} is not the patched one`);
    expect(result.stderr).toContain('run ./scripts/install-deps.sh');
  });
});
