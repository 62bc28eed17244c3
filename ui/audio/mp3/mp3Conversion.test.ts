import * as lamejs from '@breezystack/lamejs';
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';

import { blobOf, fmtBody, pcmBytes, riff, tone } from '../../testing/wavFixtures';
import { writeWavFromPcm } from '../wav/wavFile';
import { convertWavToMp3 } from './mp3Conversion';
import { yieldToPage } from './yieldToPage';
import { loadMp3Encoder, type Mp3EncoderLibrary } from './mp3EncoderLoader';
import { FRAMES_PER_READ } from './mp3Encoding';

vi.mock('./mp3EncoderLoader', () => ({ loadMp3Encoder: vi.fn() }));
vi.mock('./yieldToPage', async (original) => {
  const real = await original<typeof import('./yieldToPage')>();
  return { yieldToPage: vi.fn(real.yieldToPage) };
});

// The real encoder, with a record of the blocks it was fed.
const fed: number[][] = [];
class RecordingEncoder {
  private readonly encoder: lamejs.Mp3Encoder;
  constructor(channels: number, sampleRate: number, kbps: number) {
    this.encoder = new lamejs.Mp3Encoder(channels, sampleRate, kbps);
  }
  encodeBuffer(left: Int16Array, right?: Int16Array) {
    fed.push(right ? [left.length, right.length] : [left.length]);
    return this.encoder.encodeBuffer(left, right);
  }
  flush() {
    return this.encoder.flush();
  }
}
const useEncoder = (Mp3Encoder: Mp3EncoderLibrary['Mp3Encoder']) =>
  vi.mocked(loadMp3Encoder).mockResolvedValue({ Mp3Encoder });

let warn: ReturnType<typeof vi.spyOn>;
beforeEach(() => {
  fed.length = 0;
  vi.mocked(yieldToPage).mockClear();
  useEncoder(RecordingEncoder);
  warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
});
afterEach(() => vi.restoreAllMocks());

const bitrates = [0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160];
const rates = [22_050, 24_000, 16_000];

// Every frame of an MPEG-2 layer III stream, read from its header.
function mp3Frames(bytes: Uint8Array) {
  const frames: { kbps: number; rate: number; mono: boolean }[] = [];
  for (let at = 0; at + 4 <= bytes.length;) {
    expect([bytes[at], bytes[at + 1] & 0xfe], `frame sync at ${at}`).toEqual([0xff, 0xf2]);
    const kbps = bitrates[bytes[at + 2] >> 4];
    const rate = rates[(bytes[at + 2] >> 2) & 3];
    frames.push({ kbps, rate, mono: bytes[at + 3] >> 6 === 3 });
    at += Math.floor((72 * kbps * 1000) / rate) + ((bytes[at + 2] >> 1) & 1);
  }
  return frames;
}

describe('convertWavToMp3', () => {
  test('a second of 24 kHz mono becomes MP3 frames at 128 kbit/s', async () => {
    const mp3 = await convertWavToMp3(writeWavFromPcm(pcmBytes(tone(24_000)), 24_000, 1));
    expect(mp3.type).toBe('audio/mpeg');
    const frames = mp3Frames(new Uint8Array(await mp3.arrayBuffer()));
    expect(new Set(frames.map((frame) => JSON.stringify(frame)))).toEqual(
      new Set([JSON.stringify({ kbps: 128, rate: 24_000, mono: true })]),
    );
    // 576 samples a frame: the second and the encoder's delay
    expect(frames.length).toBeGreaterThanOrEqual(Math.ceil(24_000 / 576));
    expect(fed).toEqual([...Array(20).fill([1152]), [960]]);
  });

  test('stereo samples are fed as left and right blocks of frames', async () => {
    const mp3 = await convertWavToMp3(writeWavFromPcm(pcmBytes(tone(3000)), 24_000, 2));
    expect(mp3.type).toBe('audio/mpeg');
    expect(fed).toEqual([
      [1152, 1152],
      [348, 348],
    ]);
    expect(mp3Frames(new Uint8Array(await mp3.arrayBuffer())).every((frame) => !frame.mono)).toBe(true);
  });

  test('a data chunk of an odd byte count is converted up to its last whole sample', async () => {
    const bytes = pcmBytes(tone(1200));
    const odd = new Uint8Array(bytes.length + 1);
    odd.set(bytes);
    odd[bytes.length] = 0x7f;
    const mp3 = await convertWavToMp3(
      blobOf(
        riff([
          ['fmt ', fmtBody()],
          ['data', odd],
        ]),
      ),
    );
    expect(mp3.type).toBe('audio/mpeg');
    expect(fed).toEqual([[1152], [48]]);
    expect(mp3Frames(new Uint8Array(await mp3.arrayBuffer())).length).toBeGreaterThan(0);
  });

  test('long audio is read a slice at a time, and fed in the blocks of one pass over it', async () => {
    const reads: number[] = [];
    const read = Blob.prototype.arrayBuffer;
    vi.spyOn(Blob.prototype, 'arrayBuffer').mockImplementation(async function (this: Blob) {
      reads.push(this.size);
      return read.call(this);
    });
    const frames = FRAMES_PER_READ * 2 + 1152 * 3 + 100;
    const mp3 = await convertWavToMp3(writeWavFromPcm(pcmBytes(tone(frames)), 24_000, 1));
    expect(mp3.type).toBe('audio/mpeg');
    expect(fed).toEqual([...Array(Math.floor(frames / 1152)).fill([1152]), [100]]);
    expect(Math.max(...reads)).toBe(FRAMES_PER_READ * 2);
  });

  test('works in slices that yield to the page, with its progress', async () => {
    // Each look at the clock takes 6 ms: two blocks of samples fit in a slice.
    let clock = 0;
    vi.spyOn(performance, 'now').mockImplementation(() => (clock += 6));
    const done: number[] = [];
    await convertWavToMp3(writeWavFromPcm(pcmBytes(tone(1152 * 9)), 24_000, 1), {
      onProgress: (share) => done.push(share),
    });
    expect(done).toEqual([2, 4, 6, 8, 9].map((blocks) => blocks / 9));
    expect(yieldToPage).toHaveBeenCalledTimes(4);
  });

  test('a cancellation between slices rejects as cancelled and feeds no more', async () => {
    vi.spyOn(performance, 'now').mockImplementation(() => 1e9 + fed.length * 20);
    const controller = new AbortController();
    const conversion = convertWavToMp3(writeWavFromPcm(pcmBytes(tone(1152 * 9)), 24_000, 1), {
      signal: controller.signal,
      onProgress: () => controller.abort(),
    });
    await expect(conversion).rejects.toMatchObject({ name: 'AbortError' });
    expect(fed.length).toBe(1);
    await expect(convertWavToMp3(blobOf(riff([])), { signal: controller.signal })).rejects.toMatchObject({
      name: 'AbortError',
    });
  });

  const pcm = pcmBytes(tone(2400));
  test.each([
    {
      name: 'an 8-bit file',
      file: riff([
        ['fmt ', fmtBody({ bits: 8 })],
        ['data', pcm],
      ]),
    },
    {
      name: 'a float file',
      file: riff([
        ['fmt ', fmtBody({ audioFormat: 3, bits: 32 })],
        ['data', pcm],
      ]),
    },
    {
      name: 'three channels',
      file: riff([
        ['fmt ', fmtBody({ channels: 3 })],
        ['data', pcm],
      ]),
    },
    {
      name: 'a zero rate',
      file: riff([
        ['fmt ', fmtBody({ rate: 0 })],
        ['data', pcm],
      ]),
    },
    {
      name: 'a data chunk that runs past the end',
      file: riff([
        ['fmt ', fmtBody()],
        ['data', pcm, pcm.length + 2],
      ]),
    },
    {
      name: 'no samples',
      file: riff([
        ['fmt ', fmtBody()],
        ['data', new Uint8Array(0)],
      ]),
    },
    {
      name: 'a file that is not WAV',
      file: new TextEncoder().encode('<html>não é áudio, mas tem mais de quarenta e quatro bytes</html>'),
    },
  ])('$name comes back unchanged', async ({ file }) => {
    const wav = blobOf(file as Uint8Array<ArrayBuffer>);
    expect(await convertWavToMp3(wav)).toBe(wav);
    expect(fed).toEqual([]);
    expect(warn).toHaveBeenCalledOnce();
  });

  test.each([
    {
      name: 'an encoder that throws',
      encoder: class extends RecordingEncoder {
        encodeBuffer(left: Int16Array): Uint8Array {
          if (fed.length === 2) throw new Error('falha do codificador');
          return super.encodeBuffer(left);
        }
      },
    },
    {
      name: 'an encoder that gives nothing',
      encoder: class {
        encodeBuffer = () => new Int8Array(0);
        flush = () => new Int8Array(0);
      },
    },
  ])('$name leaves the WAV', async ({ encoder }) => {
    useEncoder(encoder);
    const wav = writeWavFromPcm(pcm, 24_000, 1);
    expect(await convertWavToMp3(wav)).toBe(wav);
    expect(warn).toHaveBeenCalledOnce();
  });

  test('an encoder that does not load leaves the WAV', async () => {
    vi.mocked(loadMp3Encoder).mockRejectedValueOnce(new Error('Não foi possível abrir o conversor MP3 local.'));
    const wav = writeWavFromPcm(pcm, 24_000, 1);
    expect(await convertWavToMp3(wav)).toBe(wav);
    expect(warn.mock.calls[0][1]).toMatchObject({ message: 'Não foi possível abrir o conversor MP3 local.' });
  });
});
