import { describe, expect, test } from 'vitest';

import { mixToMono, writePcm16MonoWav } from './monoPcm';

const f32 = (...values: number[]) => Float32Array.from(values);

describe('writePcm16MonoWav', () => {
  test.each([
    [undefined, 24_000],
    [16_000, 16_000],
  ])('heads two bytes a sample as one channel at %s → %d Hz', async (rate, expected) => {
    const wav = writePcm16MonoWav(f32(0, 0.1, 0.2), rate);
    const view = new DataView(await wav.arrayBuffer());
    expect(wav.type).toBe('audio/wav');
    expect([
      view.byteLength,
      view.getUint16(22, true),
      view.getUint32(24, true),
      view.getUint16(34, true),
      view.getUint32(40, true),
    ]).toEqual([50, 1, expected, 16, 6]);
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
