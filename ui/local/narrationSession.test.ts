import { afterEach, describe, expect, test } from 'vitest';

import { createBackendClient } from '../lib/backendClient';
import { startLoopbackBackend, type LoopbackBackend } from '../testing/loopbackBackend';
import {
  fetchNarration,
  formatSegmentDuration,
  INVALID_NARRATION,
  MISSING_AUDIO_FILE,
  parseNarration,
  readGenerationResult,
} from './narrationSession';

const url = (path: string) =>
  /^https?:\/\//i.test(path) ? path : `http://127.0.0.1:9${path.startsWith('/') ? '' : '/'}${path}`;
const segment = (overrides: object = {}) => ({
  index: 0,
  text: 'Olá.',
  file: '/outputs/s.wav',
  duration_seconds: 2,
  ...overrides,
});
const narration = (overrides: object = {}) => ({
  session_id: ' n-1 ',
  file: ' /outputs/n.wav ',
  segments: [segment()],
  ...overrides,
});

describe('parseNarration', () => {
  test.each([
    { name: 'not an object', value: ['x'] },
    { name: 'an empty session id', value: narration({ session_id: '  ' }) },
    { name: 'an empty file', value: narration({ file: '' }) },
    { name: 'segments that are not a list', value: narration({ segments: 'x' }) },
    { name: 'no segments', value: narration({ segments: [] }) },
    { name: 'a second segment without a file', value: narration({ segments: [segment(), segment({ file: ' ' })] }) },
    { name: 'a segment of blank text', value: narration({ segments: [segment(), segment({ text: ' \n' })] }) },
    { name: 'a segment that is not an object', value: narration({ segments: [segment(), null] }) },
    { name: 'a file that climbs out of the folder', value: narration({ file: '/outputs/../../etc/passwd' }) },
    {
      name: 'a segment file that climbs out, encoded',
      value: narration({ segments: [segment({ file: 'outputs/%2E%2E%2Fsecret.wav' })] }),
    },
    {
      name: 'a segment file with a backslash climb',
      value: narration({ segments: [segment({ file: 'outputs\\..\\x.wav' })] }),
    },
  ])('is none with $name', ({ value }) => {
    expect(parseNarration(value, url)).toBeNull();
  });

  test('reads numbers from numbers and numeric texts, repairs the rest, and keeps the text untrimmed', () => {
    const read = parseNarration(
      narration({
        segments: [
          segment({ index: undefined, text: ' Primeira. ' }),
          segment({ index: -3, duration_seconds: '1.5' }),
          segment({ index: 4.7, duration_seconds: -1 }),
          segment({ index: 'x', duration_seconds: null }),
          segment({ index: '6', duration_seconds: 'muito' }),
          segment({ index: '', duration_seconds: Infinity }),
        ],
        created_at: 'ontem',
        updated_at: '12.5',
      }),
      url,
    );
    expect(read?.segments.map(({ index, durationSeconds }) => [index, durationSeconds])).toEqual([
      [0, 2],
      [0, 1.5],
      [4, 0],
      [3, 0],
      [6, 0],
      [0, 0],
    ]);
    expect(read?.segments[0]).toEqual({
      index: 0,
      text: ' Primeira. ',
      file: '/outputs/s.wav',
      audioUrl: 'http://127.0.0.1:9/outputs/s.wav',
      durationSeconds: 2,
    });
    expect(read).toMatchObject({
      sessionId: 'n-1',
      file: '/outputs/n.wav',
      audioUrl: 'http://127.0.0.1:9/outputs/n.wav',
      createdAt: 0,
      updatedAt: 12.5,
    });
  });
});

describe('readGenerationResult', () => {
  test.each([
    {
      name: 'an invalid narration',
      value: { file: 'a.wav', narration: narration({ segments: [] }) },
      error: INVALID_NARRATION,
    },
    {
      name: 'a narration with a blank segment',
      value: { file: 'a.wav', narration: narration({ segments: [segment(), segment({ text: '  ' })] }) },
      error: INVALID_NARRATION,
    },
    { name: 'a blank file', value: { file: '   ' }, error: MISSING_AUDIO_FILE },
    { name: 'a file that climbs out of the folder', value: { file: '../../escape.wav' }, error: MISSING_AUDIO_FILE },
    { name: 'a body that is not an object', value: 'not an object', error: MISSING_AUDIO_FILE },
  ])('fails with $name', ({ value, error }) => {
    expect(() => readGenerationResult(value, url)).toThrow(error);
  });

  test('the narration’s file wins over the reply’s own; an absolute address and a null narration are accepted', () => {
    expect(readGenerationResult({ file: 'x.wav', narration: narration() }, url)).toMatchObject({
      audioUrl: 'http://127.0.0.1:9/outputs/n.wav',
      narration: { sessionId: 'n-1' },
    });
    expect(readGenerationResult({ file: ' http://127.0.0.1:7/outputs/a.wav ', narration: null }, url)).toEqual({
      narration: null,
      audioUrl: 'http://127.0.0.1:7/outputs/a.wav',
    });
  });
});

describe('fetchNarration', () => {
  let backend: LoopbackBackend;
  afterEach(() => backend.close());
  const stored = { session_id: 'n 1', file: '/outputs/n.wav', segments: [segment()] };

  test.each([
    { name: 'a failed status', status: 404, body: {}, error: 'Não foi possível consultar a narração (HTTP 404).' },
    {
      name: 'another narration',
      status: 200,
      body: { narration: { ...stored, session_id: 'n-2' } },
      error: 'O backend não retornou a narração solicitada.',
    },
    {
      name: 'an invalid narration',
      status: 200,
      body: { narration: { ...stored, segments: [] } },
      error: 'O backend não retornou a narração solicitada.',
    },
    {
      name: 'a body that is not JSON',
      status: 200,
      raw: '<html>',
      error: 'O backend não retornou a narração solicitada.',
    },
  ])('fails on $name', async ({ status, body, raw, error }) => {
    backend = await startLoopbackBackend(() => ({ status, body, raw }));
    await expect(fetchNarration(createBackendClient([]), 'n 1')).rejects.toThrow(error);
  });

  test('reads the narration asked for, with playable addresses', async () => {
    backend = await startLoopbackBackend(() => ({ body: { narration: stored } }));
    const read = await fetchNarration(createBackendClient([]), 'n 1');
    expect(backend.requests.map((request) => [request.method, request.path])).toEqual([
      ['GET', '/generate/narration/n%201'],
    ]);
    expect(read.audioUrl).toBe(`/outputs/n.wav`);
    expect(read.segments[0].audioUrl).toBe(`/outputs/s.wav`);
  });
});

test.each([
  [7.4, '0:07'],
  [59.6, '1:00'],
  [750, '12:30'],
  [0, '0:00'],
  [-3, '0:00'],
  [3600.2, '60:00'],
])('a segment of %s s lasts %s', (seconds, text) => {
  expect(formatSegmentDuration(seconds)).toBe(text);
});
