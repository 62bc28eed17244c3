import { afterEach, describe, expect, test } from 'vitest';

import { createBackendClient } from '../lib/backendClient';
import { readTranscriptionModelStatus, type TranscriptionModelStatus } from '../lib/backendRecords';
import { byPath, startLoopbackBackend, type Answer, type LoopbackBackend } from '../testing/loopbackBackend';
import {
  TRANSCRIPTION_FAILURE_TEXT,
  TRANSCRIPTION_TIMEOUT_TEXT,
  TRANSCRIPTION_UNVALIDATED_TEXT,
  describeTranscriptionStatus,
  failedTranscriptionStatus,
  filterTranscriptionMessage,
  prepareTranscriptionModel,
  sameTranscriptionStatus,
  transcriptionButtonLabel,
  transcriptionPercent,
} from './transcriptionModel';

const status = (body: Record<string, unknown>) => readTranscriptionModelStatus(body);

describe('the texts of the transcription model', () => {
  test.each([
    ['  Conexão recusada.  ', 'Conexão recusada.'],
    ['HTTP 500', 'HTTP 500'],
    ['', TRANSCRIPTION_FAILURE_TEXT],
    ['   ', TRANSCRIPTION_FAILURE_TEXT],
    ['URLError: <urlopen error>', TRANSCRIPTION_FAILURE_TEXT],
    ['veja http://host/x', TRANSCRIPTION_FAILURE_TEXT],
    ['veja HTTPS://host/x', TRANSCRIPTION_FAILURE_TEXT],
    ['cache_dir=/tmp/x', TRANSCRIPTION_FAILURE_TEXT],
    ['Whisper falhou', TRANSCRIPTION_FAILURE_TEXT],
    ['openai/whisper-small', TRANSCRIPTION_FAILURE_TEXT],
    ['Modelo de transcricao ausente', TRANSCRIPTION_FAILURE_TEXT],
    ['Downloading model files', TRANSCRIPTION_FAILURE_TEXT],
  ])('the filter shows %o as %o', (text, shown) => {
    expect(filterTranscriptionMessage(text)).toBe(shown);
  });

  test.each([
    { case: 'no status yet', given: null, text: 'Preparando transcrição local...' },
    { case: 'a progress text', given: { status: 'downloading', message: 'Baixando 40%' }, text: 'Baixando 40%' },
    { case: 'an empty progress text', given: { status: 'queued' }, text: 'Baixando recurso de transcrição local...' },
    {
      case: 'a technical progress text',
      given: { status: 'downloading', message: 'Downloading openai/whisper-small model' },
      text: 'Baixando recurso de transcrição local...',
    },
    {
      case: 'more files done than expected',
      given: { status: 'downloading', message: 'Baixando', files_completed: 5, files_total: 3 },
      text: 'Baixando (3/3 arquivos)',
    },
    {
      case: 'a failure with its error',
      given: { status: 'ERROR', message: 'falhou', error: 'Sem espaço.' },
      text: 'Sem espaço.',
    },
    { case: 'a failure with only a message', given: { status: 'error', message: 'Sem rede.' }, text: 'Sem rede.' },
    {
      case: 'a technical failure',
      given: { status: 'error', error: 'URLError: refused' },
      text: TRANSCRIPTION_FAILURE_TEXT,
    },
  ])('describes $case', ({ given, text }) => {
    expect(describeTranscriptionStatus(given ? status(given) : null)).toBe(text);
  });

  test.each([
    ['queued', 'Preparando transcrição'],
    ['Installing', 'Preparando transcrição'],
    ['error', 'Tentar novamente'],
    ['completed', 'Preparar transcrição'],
    ['', 'Preparar transcrição'],
  ])('a status %o labels the button %o', (given, label) => {
    expect(transcriptionButtonLabel(status({ status: given }))).toBe(label);
  });

  test.each([
    [{ downloaded_bytes: 50, total_bytes: 200, files_completed: 1, files_total: 2 }, 25],
    [{ downloaded_bytes: 50, total_bytes: 0, files_completed: 1, files_total: 4 }, 25],
    [{ downloaded_bytes: 900, total_bytes: 200 }, 100],
    [{ files_completed: 9, files_total: 3 }, 100],
    [{}, 0],
  ])('%j is %d %', (counts, percent) => {
    expect(transcriptionPercent(status(counts))).toBe(percent);
  });

  test('two statuses are the same when their eight fields are', () => {
    const first = status({ status: 'downloading', downloaded_bytes: 1, message: 'x' });
    expect(
      sameTranscriptionStatus(first, status({ status: 'downloading', downloaded_bytes: 1, message: 'x', extra: 1 })),
    ).toBe(true);
    expect(sameTranscriptionStatus(first, status({ status: 'downloading', downloaded_bytes: 2, message: 'x' }))).toBe(
      false,
    );
    expect(sameTranscriptionStatus(null, first)).toBe(false);
    expect(failedTranscriptionStatus('Falhou.')).toMatchObject({
      status: 'error',
      installed: false,
      message: 'Falhou.',
      error: 'Falhou.',
    });
  });
});

describe('prepareTranscriptionModel over a loopback backend', () => {
  let backend: LoopbackBackend | undefined;
  afterEach(async () => {
    await backend?.close();
    backend = undefined;
  });

  // Status reads answered in turn (the last one repeats).
  function statusesInTurn(answers: Answer[], download: Answer = { body: { status: 'queued' } }) {
    let read = 0;
    return byPath({
      '/transcription/model/status': () => answers[Math.min(read++, answers.length - 1)],
      '/transcription/model/download': download,
    });
  }

  async function prepare(answers: Answer[], download?: Answer) {
    backend = await startLoopbackBackend(statusesInTurn(answers, download));
    const seen: TranscriptionModelStatus[] = [];
    const sleeps: number[] = [];
    const outcome = prepareTranscriptionModel(createBackendClient([]), (s) => seen.push(s), {
      sleep: async (ms) => {
        sleeps.push(ms);
      },
    }).then(
      (value) => ({ value }),
      (error: Error) => ({ error: error.message }),
    );
    return { outcome: await outcome, seen, sleeps, paths: backend.paths() };
  }

  test('an installed model: one status read, no download request', async () => {
    const run = await prepare([{ body: { status: 'completed', installed: true } }]);
    expect(run.paths).toEqual(['/transcription/model/status']);
    expect(run.outcome).toEqual({ value: expect.objectContaining({ installed: true }) });
  });

  test('a download already running is followed, not requested again', async () => {
    const run = await prepare([
      { body: { status: 'downloading' } },
      { body: { status: 'installing' } },
      { body: { installed: true } },
    ]);
    expect(run.paths).toEqual([
      '/transcription/model/status',
      '/transcription/model/status',
      '/transcription/model/status',
    ]);
    expect(run.sleeps).toEqual([1200, 1200]);
    expect(run.seen.map((s) => s.status)).toEqual(['downloading', 'installing', '']);
  });

  test('a download reply that says installed still waits once and reads the status', async () => {
    const run = await prepare([{ body: { status: '' } }, { body: { installed: true } }], { body: { installed: true } });
    expect(run.paths).toEqual([
      '/transcription/model/status',
      '/transcription/model/download',
      '/transcription/model/status',
    ]);
    expect(run.sleeps).toEqual([1200]);
    expect(run.seen).toHaveLength(3);
  });

  test('a download reply that is not JSON counts as an empty status', async () => {
    const run = await prepare([{ body: { status: 'error' } }, { body: { installed: true } }], { raw: 'accepted' });
    expect(run.seen[1]).toEqual(status({}));
    expect(run.outcome).toEqual({ value: expect.objectContaining({ installed: true }) });
  });

  test.each([
    {
      case: 'completed without the model installed',
      last: { body: { status: 'Completed' } },
      error: TRANSCRIPTION_UNVALIDATED_TEXT,
    },
    {
      case: 'an error with its text',
      last: { body: { status: 'error', error: 'Disco cheio.' } },
      error: 'Disco cheio.',
    },
    {
      case: 'an error with a technical text',
      last: { body: { status: 'error', message: 'whisper: 404' } },
      error: TRANSCRIPTION_FAILURE_TEXT,
    },
    { case: 'a failure status without detail', last: { status: 500, body: {} }, error: 'HTTP 500' },
    { case: 'a failure status with a detail', last: { status: 503, body: { detail: 'Ocupado.' } }, error: 'Ocupado.' },
    {
      case: 'a failure status with a technical detail',
      last: { status: 500, body: { detail: 'see https://x' } },
      error: TRANSCRIPTION_FAILURE_TEXT,
    },
    { case: 'a status body that is not JSON', last: { raw: '<html>' }, error: TRANSCRIPTION_FAILURE_TEXT },
  ])('fails on $case', async ({ last, error }) => {
    const run = await prepare([{ body: { status: 'queued' } }, last]);
    expect(run.outcome).toEqual({ error });
  });

  test('a download request that fails ends the preparation with its text', async () => {
    const run = await prepare([{ body: {} }], { status: 500, raw: 'x' });
    expect(run.outcome).toEqual({ error: 'HTTP 500' });
  });

  test('gives up after 1,250 waits of 1,200 ms', async () => {
    const run = await prepare([{ body: { status: 'downloading' } }]);
    expect(run.outcome).toEqual({ error: TRANSCRIPTION_TIMEOUT_TEXT });
    expect(run.sleeps).toHaveLength(1250);
    expect(new Set(run.sleeps)).toEqual(new Set([1200]));
    expect(run.paths).toHaveLength(1251);
  }, 60_000);
});
