import { expect, test } from 'vitest';

import { readPcmSlices } from './pcmSlices';

async function slices(blob: Blob, channels: number, framesPerSlice: number) {
  const out: number[][] = [];
  for await (const slice of readPcmSlices(blob, channels, framesPerSlice)) out.push(Array.from(slice));
  return out;
}

const blobOfSamples = (count: number, extraBytes = 0) =>
  new Blob([Int16Array.from({ length: count }, (_, i) => i - 5), new Uint8Array(extraBytes)]);

test.each([
  {
    name: 'mono in whole slices',
    blob: blobOfSamples(6),
    channels: 1,
    per: 3,
    expected: [
      [-5, -4, -3],
      [-2, -1, 0],
    ],
  },
  {
    name: 'mono with a shorter last slice',
    blob: blobOfSamples(7),
    channels: 1,
    per: 3,
    expected: [[-5, -4, -3], [-2, -1, 0], [1]],
  },
  {
    name: 'stereo frames never split',
    blob: blobOfSamples(9),
    channels: 2,
    per: 2,
    expected: [
      [-5, -4, -3, -2],
      [-1, 0, 1, 2],
    ],
  },
  { name: 'an odd trailing byte left out', blob: blobOfSamples(3, 1), channels: 1, per: 8, expected: [[-5, -4, -3]] },
  { name: 'nothing', blob: new Blob([]), channels: 1, per: 8, expected: [] },
  { name: 'less than one stereo frame', blob: blobOfSamples(1, 1), channels: 2, per: 8, expected: [] },
])('$name', async ({ blob, channels, per, expected }) => {
  expect(await slices(blob, channels, per)).toEqual(expected);
});
