import { describe, expect, test } from 'vitest';

import { blobOf, fmtBody, pcmBytes, riff, samplesOf, tone } from '../../testing/wavFixtures';
import { writeWavFromPcm } from './wavFile';
import { parseWavHeader } from './wavChunks';
import { extractWavData, mergeWavBlobs } from './wavMerge';

const bytesOf = async (blob: Blob) => new Uint8Array(await blob.arrayBuffer());
const segment = (samples: ArrayLike<number>, rate = 24_000) => writeWavFromPcm(pcmBytes(samples), rate, 1);

async function merged(blobs: Blob[]) {
  const result = await mergeWavBlobs(blobs);
  const bytes = await bytesOf(result);
  const header = parseWavHeader(bytes);
  return { result, bytes, header, samples: header ? samplesOf(bytes.subarray(44)) : [] };
}

describe('mergeWavBlobs', () => {
  test('two one-second segments at 24 kHz make one file of 96,044 bytes', async () => {
    const first = tone(24_000);
    const second = tone(24_000, 24_000, 220);
    const { result, bytes, header, samples } = await merged([segment(first), segment(second)]);
    expect(result.type).toBe('audio/wav');
    expect(bytes.length).toBe(96_044);
    expect(header).toEqual({
      audioFormat: 1,
      numChannels: 1,
      sampleRate: 24_000,
      bitsPerSample: 16,
      dataOffset: 44,
      dataSize: 96_000,
    });
    expect(new DataView(bytes.buffer).getUint32(4, true)).toBe(96_036);
    expect(samples).toEqual([...first, ...second]);
  });

  test('a single segment comes back as the very blob, whatever its rate', async () => {
    const only = segment([1, 2, 3], 48_000);
    expect(await mergeWavBlobs([only])).toBe(only);
  });

  test.each([
    {
      name: 'metadata holding the word "data" before the samples',
      file: riff([
        ['fmt ', fmtBody()],
        ['LIST', new TextEncoder().encode('INFOISFTdata made')],
        ['data', pcmBytes([5, 6, 7])],
      ]),
      samples: [5, 6, 7],
    },
    {
      name: 'an odd chunk with its pad byte before the samples',
      file: riff([
        ['junk', new Uint8Array([1, 2, 3])],
        ['fmt ', fmtBody()],
        ['data', pcmBytes([5, 6])],
      ]),
      samples: [5, 6],
    },
    {
      name: 'a data chunk that runs past the end: the samples up to the end',
      file: riff([
        ['fmt ', fmtBody()],
        ['data', pcmBytes([5, 6, 7]), 4000],
      ]),
      samples: [5, 6, 7],
    },
    {
      name: 'a data chunk of odd length: its whole samples only',
      file: riff([
        ['fmt ', fmtBody()],
        ['data', new Uint8Array([5, 0, 6, 0, 9])],
      ]),
      samples: [5, 6],
    },
    {
      name: 'a zero rate in the head: taken as it is',
      file: riff([
        ['fmt ', fmtBody({ rate: 0 })],
        ['data', pcmBytes([5, 6])],
      ]),
      samples: [5, 6],
    },
    {
      name: 'no data chunk: no samples',
      file: riff([
        ['fmt ', fmtBody()],
        ['LIST', pcmBytes([5, 6])],
      ]),
      samples: [],
    },
    {
      name: 'raw samples without a WAV head',
      file: pcmBytes([5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27]),
      samples: [5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27],
    },
    { name: 'a blob shorter than a WAV head', file: pcmBytes([5, 6, 7]), samples: [5, 6, 7] },
    {
      name: 'metadata of 100 KB before the samples',
      file: riff([
        ['fmt ', fmtBody()],
        ['LIST', new Uint8Array(100_000).fill(0x61)],
        ['data', pcmBytes([5, 6])],
      ]),
      samples: [5, 6],
    },
  ])('between two plain segments, $name', async ({ file, samples }) => {
    const result = await merged([segment([1, 2]), blobOf(file), segment([3, 4])]);
    expect(result.header?.sampleRate).toBe(24_000);
    expect(result.samples).toEqual([1, 2, ...samples, 3, 4]);
    expect(await extractWavData(blobOf(file))).toEqual(pcmBytes(samples));
  });

  test('segments that share a rate other than 24 kHz keep it', async () => {
    const { header, samples } = await merged([segment([1, 2], 16_000), segment([3, 4], 16_000)]);
    expect(header?.sampleRate).toBe(16_000);
    expect(samples).toEqual([1, 2, 3, 4]);
  });

  test('a segment at another rate is resampled to the first segment rate', async () => {
    const { header, samples } = await merged([
      segment([1, 2]),
      segment([0, 100, 200, 300], 48_000),
      segment([0, 1000], 12_000),
    ]);
    expect(header?.sampleRate).toBe(24_000);
    expect(samples).toEqual([1, 2, 0, 200, 0, 500, 1000, 1000]);
  });

  test('raw samples first: the parts are taken at 24 kHz', async () => {
    const { header, samples } = await merged([new Blob([pcmBytes([1, 2])]), segment([0, 100, 200, 300], 48_000)]);
    expect(header?.sampleRate).toBe(24_000);
    expect(samples).toEqual([1, 2, 0, 200]);
  });

  test('resampled values stay inside 16 bits', async () => {
    const { samples } = await merged([segment([0], 8_000), segment([32767, -32768, 32767], 16_000)]);
    expect(samples).toEqual([0, 32767, 32767]);
  });
});
