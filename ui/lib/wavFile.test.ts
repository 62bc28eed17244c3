import { describe, expect, test } from 'vitest';

import { writeWavFromPcm } from './wavFile';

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
  ])('writes the 44-byte head before $bytes.length bytes at $rate Hz, $channels channel(s)', async ({ bytes, rate, channels }) => {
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
  });

  test('writes only the bytes a view covers', async () => {
    const buffer = new Uint8Array([0, 0, 5, 6, 7, 8, 0]);
    expect((await fields(writeWavFromPcm(buffer.subarray(2, 6), 24_000, 1))).samples).toEqual([5, 6, 7, 8]);
  });
});
