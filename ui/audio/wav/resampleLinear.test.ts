import { expect, test } from 'vitest';

import { resampleLinear, resamplePcm16 } from './resampleLinear';

test.each([
  // equal rates: the very input
  { input: [1, 2, 3], from: 24_000, to: 24_000, output: [1, 2, 3] },
  // up: new samples between the old ones, the last one held
  { input: [0, 10, 20], from: 12_000, to: 24_000, output: [0, 5, 10, 15, 20, 20] },
  // down: every other sample
  { input: [0, 1, 2, 3, 4, 5], from: 48_000, to: 24_000, output: [0, 2, 4] },
  // 3 × 2 / 3 = 2 samples; 5 × 24 / 44.1 = 2.72, rounded to 3
  { input: [0, 3, 6], from: 36_000, to: 24_000, output: [0, 4.5] },
  { input: [0, 1, 2, 3, 4], from: 44_100, to: 24_000, output: [0, 1.8375, 3.675] },
  // never empty
  { input: [7], from: 48_000, to: 8_000, output: [7] },
  { input: [], from: 48_000, to: 24_000, output: [0] },
])('$input from $from Hz to $to Hz', ({ input, from, to, output }) => {
  const result = Array.from(resampleLinear(Float32Array.from(input), from, to));
  expect(result.length).toBe(output.length);
  result.forEach((value, i) => expect(value).toBeCloseTo(output[i], 4));
});

test.each([
  [144_000, 48_000, 72_000],
  [132_300, 44_100, 72_000],
  [66_150, 22_050, 72_000],
  [3, 48_000, 2], // 1.5 goes up
  [5, 48_000, 3], // 2.5 goes up
  [2, 8_000, 6],
])('%d samples at %d Hz become %d at 24 kHz', (length, rate, expected) => {
  expect(resampleLinear(new Float32Array(length), rate, 24_000).length).toBe(expected);
});

test('16-bit samples are rounded and stay within 16 bits', () => {
  expect([...resamplePcm16(Int16Array.from([0, 3, 32767, -32768]), 12_000, 24_000)]).toEqual([
    0, 2, 3, 16385, 32767, 0, -32768, -32768,
  ]);
  const same = Int16Array.from([1, 2]);
  expect(resamplePcm16(same, 24_000, 24_000)).toBe(same);
});
