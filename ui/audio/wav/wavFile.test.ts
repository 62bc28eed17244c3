import { describe, expect, test } from 'vitest';

import { WAV_HEAD_BYTES, wavDurationSeconds, writeWavFromPcm } from './wavFile';

const fields = async (blob: Blob) => {
  const bytes = new Uint8Array(await blob.arrayBuffer());
  const view = new DataView(bytes.buffer);
  const text = (at: number) => String.fromCharCode(...bytes.subarray(at, at + 4));
  return {
    riff: text(0),
    riffSize: view.getUint32(4, true),
    wave: text(8),
    fmt: text(12),
    fmtSize: view.getUint32(16, true),
    format: view.getUint16(20, true),
    channels: view.getUint16(22, true),
    rate: view.getUint32(24, true),
    byteRate: view.getUint32(28, true),
    blockAlign: view.getUint16(32, true),
    bits: view.getUint16(34, true),
    data: text(36),
    dataSize: view.getUint32(40, true),
    samples: Array.from(bytes.subarray(44)),
    length: bytes.length,
  };
};

describe('writeWavFromPcm', () => {
  test.each([
    { bytes: [], rate: 24_000, channels: 1 },
    { bytes: [1, 2, 3, 4], rate: 24_000, channels: 1 },
    { bytes: [9, 8, 7, 6, 5, 4, 3, 2], rate: 44_100, channels: 2 },
    { bytes: [1, 2, 3], rate: 16_000, channels: 1 },
  ])(
    'writes the 44-byte head before $bytes.length bytes at $rate Hz, $channels channel(s)',
    async ({ bytes, rate, channels }) => {
      const blob = writeWavFromPcm(new Uint8Array(bytes), rate, channels);
      expect(blob.type).toBe('audio/wav');
      expect(await fields(blob)).toEqual({
        riff: 'RIFF',
        riffSize: 36 + bytes.length,
        wave: 'WAVE',
        fmt: 'fmt ',
        fmtSize: 16,
        format: 1,
        channels,
        rate,
        byteRate: rate * channels * 2,
        blockAlign: channels * 2,
        bits: 16,
        data: 'data',
        dataSize: bytes.length,
        // data of odd length gets no pad byte
        samples: bytes,
        length: 44 + bytes.length,
      });
    },
  );

  test('writes only the bytes a view covers', async () => {
    const buffer = new Uint8Array([0, 0, 5, 6, 7, 8, 0]);
    expect((await fields(writeWavFromPcm(buffer.subarray(2, 6), 24_000, 1))).samples).toEqual([5, 6, 7, 8]);
  });
});

describe('the length of a WAV from its head', () => {
  const head = async (blob: Blob) => blob.slice(0, WAV_HEAD_BYTES).arrayBuffer();
  const pcm = (bytes: number) => new Uint8Array(bytes);
  // a LIST chunk between fmt and data, as some encoders write
  const withList = async () => {
    const plain = new Uint8Array(await writeWavFromPcm(pcm(48_000), 24_000, 1).arrayBuffer());
    const list = new Uint8Array([...'LIST'].map((c) => c.charCodeAt(0)).concat([4, 0, 0, 0, 1, 2, 3, 4]));
    return new Blob([plain.subarray(0, 36), list, plain.subarray(36)]);
  };
  test.each([
    ['one second of 24 kHz mono', () => writeWavFromPcm(pcm(48_000), 24_000, 1), 1],
    ['2.5 s of 48 kHz stereo', () => writeWavFromPcm(pcm(480_000), 48_000, 2), 2.5],
    ['a chunk before the data', withList, 1],
    // a file cut short counts what it holds
    [
      'a data chunk claiming more than is there',
      async () => (await Promise.resolve(writeWavFromPcm(pcm(48_000), 24_000, 1))).slice(0, 44 + 24_000),
      0.5,
    ],
    ['a head alone', () => writeWavFromPcm(pcm(0), 24_000, 1), 0],
    ['bytes that are not a WAV', () => new Blob(['not a wav file at all, just text']), null],
    ['nothing', () => new Blob([]), null],
  ])('%s', async (_name, make, seconds) => {
    const blob = await make();
    expect(wavDurationSeconds(await head(blob), blob.size)).toBe(seconds);
  });
});
