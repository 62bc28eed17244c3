import { describe, expect, test } from 'vitest';

import { mixToMono, resampleLinear, writePcm16MonoWav } from './monoPcm';

const f32 = (...values: number[]) => Float32Array.from(values);

describe('writePcm16MonoWav', () => {
  test('writes the 44-byte header of a mono 16-bit file', async () => {
    const wav = writePcm16MonoWav(f32(0, 0, 0));
    expect(wav.type).toBe('audio/wav');
    const bytes = new Uint8Array(await wav.arrayBuffer());
    const view = new DataView(bytes.buffer);
    const ascii = (at: number) => String.fromCharCode(...bytes.slice(at, at + 4));
    expect(bytes.length).toBe(50);
    expect([ascii(0), ascii(8), ascii(12), ascii(36)]).toEqual(['RIFF', 'WAVE', 'fmt ', 'data']);
    expect({
      chunk: view.getUint32(4, true),
      fmtSize: view.getUint32(16, true),
      format: view.getUint16(20, true),
      channels: view.getUint16(22, true),
      rate: view.getUint32(24, true),
      byteRate: view.getUint32(28, true),
      blockAlign: view.getUint16(32, true),
      bits: view.getUint16(34, true),
      data: view.getUint32(40, true),
    }).toEqual({ chunk: 42, fmtSize: 16, format: 1, channels: 1, rate: 24_000, byteRate: 48_000, blockAlign: 2, bits: 16, data: 6 });
  });

  test('takes another rate when given one', async () => {
    const view = new DataView(await writePcm16MonoWav(f32(0), 16_000).arrayBuffer());
    expect([view.getUint32(24, true), view.getUint32(28, true)]).toEqual([16_000, 32_000]);
  });

  test.each([
    [1, 32_767],
    [-1, -32_768],
    [0.5, 16_383],
    [-0.5, -16_384],
    [1.7, 32_767],
    [-3, -32_768],
    [0, 0],
    // cut toward zero, never rounded
    [0.99999, 32_766],
    [-0.00002, 0],
  ])('%d is written as %d', async (sample, expected) => {
    const view = new DataView(await writePcm16MonoWav(f32(sample)).arrayBuffer());
    expect(view.getInt16(44, true)).toBe(expected);
  });

  test('an empty signal is a header alone', async () => {
    expect((await writePcm16MonoWav(new Float32Array(0)).arrayBuffer()).byteLength).toBe(44);
  });
});

describe('resampleLinear', () => {
  test('equal rates give the input back unchanged', () => {
    const input = f32(0.1, 0.2, 0.3);
    expect(resampleLinear(input, 24_000, 24_000)).toBe(input);
  });

  test.each([
    [144_000, 48_000, 72_000],
    [132_300, 44_100, 72_000],
    [66_150, 22_050, 72_000],
    [3, 48_000, 2], // 1.5 goes up
    [5, 48_000, 3], // 2.5 goes up
    [1, 48_000, 1],
    [0, 48_000, 1],
    [2, 8_000, 6],
  ])('%d samples at %d Hz become %d at 24 kHz', (length, rate, expected) => {
    expect(resampleLinear(new Float32Array(length), rate, 24_000).length).toBe(expected);
  });

  test('interpolates between neighbours and holds the last sample', () => {
    expect(Array.from(resampleLinear(f32(0, 1, 0, -1), 2, 4))).toEqual([0, 0.5, 1, 0.5, 0, -0.5, -1, -1]);
    expect(Array.from(resampleLinear(f32(0, 0.25, 0.5, 0.75, 1, 1), 3, 2))).toEqual([0, 0.375, 0.75, 1]);
  });

  test('takes every other sample when halving the rate', () => {
    expect(Array.from(resampleLinear(f32(0.1, 0.9, 0.2, 0.8), 48_000, 24_000))).toEqual(Array.from(f32(0.1, 0.2)));
  });

  test('nothing in is silence out', () => {
    expect(Array.from(resampleLinear(new Float32Array(0), 48_000, 24_000))).toEqual([0]);
  });
});

describe('mixToMono', () => {
  test.each([
    ['one channel', [f32(0.5, -0.25)], [0.5, -0.25]],
    ['stereo, one side silent', [f32(1, -1, 0.5), f32(0, 0, 0)], [0.5, -0.5, 0.25]],
    ['three channels', [f32(0.3, 0.6), f32(0.3, 0), f32(0.3, 0)], [0.3, 0.2]],
    ['a shorter second channel', [f32(1, 1, 1), f32(1)], [1, 0.5, 0.5]],
    ['a longer second channel', [f32(1), f32(1, 1, 1)], [1]],
    ['no channels', [], []],
  ])('%s', (_, channels, expected) => {
    const mono = Array.from(mixToMono(channels));
    expect(mono).toHaveLength(expected.length);
    mono.forEach((value, i) => expect(value).toBeCloseTo(expected[i], 6));
  });
});
