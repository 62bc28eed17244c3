// @vitest-environment node
import * as lamejs from '@breezystack/lamejs';
import { describe, expect, test } from 'vitest';

import { BlockFeeder, KBPS, Mp3Output } from './mp3Encoding';
import { Mp3FrameWindow, type Mp3Sink } from './mp3Frames';
import { encodeMp3Piece, LEAD_IN_FRAMES, mp3PiecesAt, planMp3Pieces, samplesPerMp3Frame } from './mp3Segments';

// A voice-like signal: a few harmonics under a syllable-rate swell, with
// pauses, interleaved when stereo.
function voice(seconds: number, rate: number, channels = 1): Int16Array<ArrayBuffer> {
  const samples = new Int16Array(Math.round(seconds * rate) * channels);
  for (let i = 0; i < samples.length; i += 1) {
    const t = Math.floor(i / channels) / rate;
    const swell = Math.max(0, Math.sin(2 * Math.PI * 1.7 * t)) * (0.55 + 0.45 * Math.sin(2 * Math.PI * 3.1 * t));
    const pitch = i % channels === 0 ? 140 : 190;
    samples[i] = Math.round(
      swell *
        (6000 * Math.sin(2 * Math.PI * pitch * t) +
          2500 * Math.sin(2 * Math.PI * 3 * pitch * t) +
          900 * Math.sin(2 * Math.PI * 1300 * t)),
    );
  }
  return samples;
}

async function oneRun(samples: Int16Array, channels: number, rate: number): Promise<Uint8Array> {
  const output = new Mp3Output();
  const feeder = new BlockFeeder(new lamejs.Mp3Encoder(channels, rate, KBPS), channels, output);
  feeder.feedAll(samples);
  feeder.finish();
  return new Uint8Array(await output.blob().arrayBuffer());
}

// The bytes the window passes on when the stream comes in pieces of `step` bytes.
function throughWindow(bytes: Uint8Array, rate: number, skip: number, keep: number | null, step = bytes.length) {
  const passed: number[] = [];
  const sink: Mp3Sink = { add: (part) => passed.push(...new Uint8Array(part.buffer, part.byteOffset, part.length)) };
  const window = new Mp3FrameWindow(sink, rate, skip, keep);
  for (let at = 0; at < bytes.length; at += step) window.add(bytes.subarray(at, at + step));
  window.end();
  return { frames: window.frames, passed: new Uint8Array(passed) };
}

const framesOf = (bytes: Uint8Array, rate: number) => throughWindow(bytes, rate, 0, null).frames;

// Joins near the start, at a lead-in's length and further on, and one close to the end.
async function inPieces(samples: Int16Array, channels: number, rate: number, joins: number[]): Promise<Uint8Array> {
  const plan = mp3PiecesAt(samples.length / channels, rate, joins);
  const parts = await Promise.all(
    plan.map((piece) =>
      encodeMp3Piece(
        lamejs,
        new Blob([samples.slice(piece.start * channels, piece.end * channels)]),
        channels,
        rate,
        piece,
      ),
    ),
  );
  return new Uint8Array(await new Blob(parts).arrayBuffer());
}

describe('planMp3Pieces', () => {
  test.each([
    ['no input', 0, 24_000, 8],
    ['no worker', 600, 24_000, 0],
  ])('nothing for %s', (_, seconds, rate, workers) => {
    expect(planMp3Pieces(seconds * rate, rate, workers)).toBeNull();
  });

  test.each([
    ['one worker', 600, 24_000, 1],
    ['a rate the encoder would change', 600, 96_000, 8],
    ['less than one MP3 frame, never more pieces than frames', 0.01, 24_000, 8],
  ])('one whole piece for %s', (_, seconds, rate, workers) => {
    const frames = Math.round(seconds * rate);
    expect(planMp3Pieces(frames, rate, workers)).toEqual([{ start: 0, end: frames, skip: 0, keep: null }]);
  });

  test.each([
    [3600, 24_000, 8, 8],
    [3600, 24_000, 2, 2],
    [31, 24_000, 8, 8],
    [600, 44_100, 4, 4],
    [25, 8000, 3, 3],
    // nine MP3 frames: pieces of one frame but the last, their lead-ins from the input's start
    [0.2, 24_000, 8, 8],
  ])('%f s at %i Hz for %i workers: %i pieces whose shares tile the input', (seconds, rate, workers, count) => {
    const frames = seconds * rate + 333;
    const perFrame = samplesPerMp3Frame(rate);
    const plan = planMp3Pieces(frames, rate, workers)!;
    expect(plan).toHaveLength(count);
    let next = 0;
    plan.forEach((piece) => {
      expect(piece.start % perFrame).toBe(0);
      // its share starts where the last one ended, after a lead-in of real input
      expect(piece.skip).toBe(Math.min(next, LEAD_IN_FRAMES));
      expect(piece.start / perFrame + piece.skip).toBe(next);
      expect(piece.end).toBeLessThanOrEqual(frames);
      next += piece.keep ?? 0;
      if (piece.keep !== null) expect(piece.end).toBeGreaterThanOrEqual((next + 1) * perFrame);
    });
    expect(plan.at(-1)!.keep).toBeNull();
    expect(plan.at(-1)!.end).toBe(frames);
  });
});

describe('pieces joined', () => {
  test('24 kHz mono speech: the very bytes of one encoder run', { timeout: 300_000 }, async () => {
    const samples = voice(8.3, 24_000);
    const whole = await oneRun(samples, 1, 24_000);
    const joined = await inPieces(samples, 1, 24_000, [10, 64, 200, 340]);
    expect(framesOf(whole, 24_000)).toBe(348);
    expect(joined.length).toBe(whole.length);
    expect(joined).toEqual(whole);
  });

  test('44.1 kHz stereo: whole frames of its rate, as many as one run makes', { timeout: 300_000 }, async () => {
    const samples = voice(4.2, 44_100, 2);
    const whole = framesOf(await oneRun(samples, 2, 44_100), 44_100);
    expect(framesOf(await inPieces(samples, 2, 44_100, [70, 150]), 44_100)).toBe(whole);
  });

  test('a piece whose encoder gives fewer frames than its share fails instead of leaving a gap', async () => {
    const rate = 24_000;
    const samples = voice(2, rate);
    await expect(encodeMp3Piece(lamejs, new Blob([samples]), 1, rate, { skip: 0, keep: 10_000 })).rejects.toThrow(
      'não se alinham',
    );
  });
});

describe('Mp3FrameWindow', () => {
  // At 24 kHz and 128 kbit/s every frame is 384 bytes.
  test.each([1, 5, 383, 384, 385, 1000])(
    'passes on the same frames whatever pieces the stream comes in: %i bytes',
    async (step) => {
      const bytes = await oneRun(voice(1, 24_000), 1, 24_000);
      expect(throughWindow(bytes, 24_000, 3, 10, step)).toEqual({
        frames: bytes.length / 384,
        passed: bytes.subarray(3 * 384, 13 * 384),
      });
      expect(throughWindow(bytes, 24_000, 3, null, step).passed).toEqual(bytes.subarray(3 * 384));
    },
  );

  test.each([
    {
      name: 'a stream cut short',
      cut: (bytes: Uint8Array) => bytes.subarray(0, bytes.length - 1),
      rate: 24_000,
      keep: null,
    },
    {
      name: 'a stream that starts inside a frame',
      cut: (bytes: Uint8Array) => bytes.subarray(1),
      rate: 24_000,
      keep: null,
    },
    { name: 'frames of another rate', cut: (bytes: Uint8Array) => bytes, rate: 16_000, keep: null },
    { name: 'fewer frames than asked for', cut: (bytes: Uint8Array) => bytes, rate: 24_000, keep: 1000 },
  ])('fails on $name', async ({ cut, rate, keep }) => {
    const bytes = await oneRun(voice(1, 24_000), 1, 24_000);
    expect(() => throughWindow(cut(bytes), rate, 3, keep)).toThrow('não se alinham');
  });
});
