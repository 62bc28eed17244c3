import { expect, test } from 'vitest';

import { fmtBody, riff } from '../../testing/wavFixtures';
import { parseWavHeader } from './wavChunks';

const samples = new Uint8Array(48);
const mono24k = { audioFormat: 1, numChannels: 1, sampleRate: 24_000, bitsPerSample: 16 };

test.each([
  {
    name: 'a plain file',
    bytes: riff([
      ['fmt ', fmtBody()],
      ['data', samples],
    ]),
    header: { ...mono24k, dataOffset: 44, dataSize: 48 },
  },
  {
    name: 'metadata holding the word "data" before the samples',
    bytes: riff([
      ['fmt ', fmtBody()],
      ['LIST', new TextEncoder().encode('INFOdata\x10\0\0\0ISFTdata')],
      ['data', samples],
    ]),
    header: { ...mono24k, dataOffset: 12 + 24 + 28 + 8, dataSize: 48 },
  },
  {
    name: 'an odd chunk with its pad byte',
    bytes: riff([
      ['fmt ', fmtBody()],
      ['junk', new Uint8Array(3)],
      ['data', samples],
    ]),
    header: { ...mono24k, dataOffset: 12 + 24 + 12 + 8, dataSize: 48 },
  },
  {
    name: 'a longer format chunk, stereo at 48 kHz',
    bytes: riff([
      ['fmt ', new Uint8Array([...fmtBody({ channels: 2, rate: 48_000 }), 0, 0])],
      ['data', samples],
    ]),
    header: { audioFormat: 1, numChannels: 2, sampleRate: 48_000, bitsPerSample: 16, dataOffset: 46, dataSize: 48 },
  },
  {
    name: 'a second data chunk, which overrides the first',
    bytes: riff([
      ['fmt ', fmtBody()],
      ['data', new Uint8Array(4)],
      ['data', samples],
    ]),
    header: { ...mono24k, dataOffset: 56, dataSize: 48 },
  },
  {
    name: 'a data chunk that runs past the end',
    bytes: riff([
      ['fmt ', fmtBody()],
      ['data', samples, 4800],
    ]),
    header: null,
  },
  {
    name: 'no data chunk',
    bytes: riff([
      ['fmt ', fmtBody()],
      ['LIST', samples],
    ]),
    header: null,
  },
  {
    name: 'no format chunk',
    bytes: riff([
      ['LIST', new Uint8Array(16)],
      ['data', samples],
    ]),
    header: null,
  },
  {
    name: 'a format chunk shorter than 16 bytes',
    bytes: riff([
      ['fmt ', fmtBody().subarray(0, 14)],
      ['data', samples],
    ]),
    header: null,
  },
  {
    name: 'a zero rate',
    bytes: riff([
      ['fmt ', fmtBody({ rate: 0 })],
      ['data', samples],
    ]),
    header: null,
  },
  {
    name: 'zero channels',
    bytes: riff([
      ['fmt ', fmtBody({ channels: 0 })],
      ['data', samples],
    ]),
    header: null,
  },
  {
    name: 'empty samples',
    bytes: riff([
      ['fmt ', fmtBody()],
      ['data', new Uint8Array(0)],
    ]),
    header: null,
  },
  { name: 'fewer than 44 bytes', bytes: riff([['fmt ', fmtBody()]]), header: null },
  { name: 'no RIFF head', bytes: new Uint8Array(100).fill(7), header: null },
])('$name', ({ bytes, header }) => {
  expect(parseWavHeader(bytes)).toEqual(header);
});
