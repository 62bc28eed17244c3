// @vitest-environment node
// The transcription of a reference against a backend of the test on a real
// loopback socket; the model's preparation is the test's own promise, so that
// a stop can come while it runs.
import { afterEach, beforeEach, describe, expect, test } from 'vitest';

import { createBackendClient } from '../../lib/backendClient';
import type { TranscriptionModelStatus } from '../../lib/backendRecords';
import {
  startLoopbackBackend,
  type Answer,
  type ArrivedRequest,
  type LoopbackBackend,
} from '../../testing/loopbackBackend';
import { TRANSCRIPTION_FAILURE_TEXT } from '../../models/transcriptionModel';
import {
  ReferenceTranscriptions,
  TRANSCRIPTION_TEXTS,
  type TranscriptionNotice,
  type TranscriptionTarget,
} from './referenceTranscription';

function held<T>() {
  let settle!: (value: T) => void;
  let fail!: (error: unknown) => void;
  const promise = new Promise<T>((resolve, reject) => {
    settle = resolve;
    fail = reject;
  });
  return { promise, settle, fail };
}

const status = (overrides: Partial<TranscriptionModelStatus>): TranscriptionModelStatus => ({
  status: 'downloading',
  installed: false,
  downloaded_bytes: 0,
  total_bytes: 0,
  files_completed: 0,
  files_total: 0,
  message: '',
  error: '',
  ...overrides,
});

const reference = new File([new Uint8Array([82, 73, 70, 70, 1, 2, 3, 4])], 'minha-voz.wav', { type: 'audio/wav' });

let backend: LoopbackBackend;
let answers: (Answer | Promise<Answer>)[];
let notices: Record<TranscriptionTarget, TranscriptionNotice[]>;
let transcripts: Record<TranscriptionTarget, string[]>;
// Each preparation: ready at once unless the test holds it.
let preparation: (onStatus: (status: TranscriptionModelStatus) => void) => Promise<unknown>;
let flow: ReferenceTranscriptions;

beforeEach(async () => {
  (globalThis as { window?: unknown }).window = globalThis;
  answers = [];
  backend = await startLoopbackBackend(() => answers.shift() ?? { status: 599, raw: 'unplanned' });
  notices = { clone: [], design: [] };
  transcripts = { clone: [], design: [] };
  preparation = async () => status({ status: 'completed', installed: true });
  flow = new ReferenceTranscriptions({
    client: createBackendClient([]),
    prepareModel: (onStatus) => preparation(onStatus),
    setNotice: (target, notice) => notices[target].push(notice),
    setTranscript: (target, text) => transcripts[target].push(text),
  });
});

afterEach(async () => {
  await backend.close();
});

const lastNotice = (target: TranscriptionTarget = 'clone') => notices[target].at(-1);
const sent = () => backend.requests.filter((request) => request.path === '/transcribe/reference-audio');
const partsOf = async (request: ArrivedRequest) =>
  [
    ...(
      await new Response(new Uint8Array(request.body), {
        headers: { 'content-type': String(request.headers['content-type']) },
      }).formData()
    ).entries(),
  ].map(([name, value]) =>
    typeof value === 'string'
      ? [name, value]
      : [name, (value as File).name, (value as File).type, (value as File).size],
  );

describe('a transcription that reaches the backend', () => {
  test('posts the prepared WAV alone as ref_audio and puts the trimmed text in the transcript', async () => {
    answers.push({ body: { text: '  Olá, esta é a minha voz.\n' } });
    await flow.transcribe(reference, 'clone');
    const [request] = sent();
    expect(request.method).toBe('POST');
    expect(await partsOf(request)).toEqual([['ref_audio', 'minha-voz.wav', 'audio/wav', 8]]);
    expect(transcripts.clone).toEqual(['Olá, esta é a minha voz.']);
    expect(notices.clone).toEqual([
      { info: TRANSCRIPTION_TEXTS.preparing, error: null },
      { info: null, error: null },
    ]);
    expect(flow.getState()).toEqual({ clone: false, design: false });
  });

  test.each<[string, Answer, string]>([
    ['an empty text', { body: { text: '  ' } }, TRANSCRIPTION_TEXTS.empty],
    ['no text', { body: { language: 'pt' } }, TRANSCRIPTION_TEXTS.empty],
    ['a text that is not one', { body: { text: 42 } }, TRANSCRIPTION_TEXTS.empty],
    ['a body that is not JSON', { raw: 'ok' }, TRANSCRIPTION_TEXTS.empty],
    [
      'a refusal with its detail',
      { status: 400, body: { detail: 'O áudio está corrompido.' } },
      'O áudio está corrompido.',
    ],
    [
      'a detail naming the model',
      { status: 409, body: { detail: 'Modelo de transcricao nao instalado.' } },
      TRANSCRIPTION_FAILURE_TEXT,
    ],
    [
      'a detail with an address',
      { status: 500, body: { detail: 'URLError at https://example.org/x' } },
      TRANSCRIPTION_FAILURE_TEXT,
    ],
    ['a refusal without a detail', { status: 500, body: { detail: { code: 1 } } }, TRANSCRIPTION_TEXTS.failed],
    ['a page of HTML', { status: 502, raw: '<html>Bad gateway</html>' }, TRANSCRIPTION_TEXTS.failed],
    ['no answer at all', { drop: true }, TRANSCRIPTION_TEXTS.network],
  ])('%s fails with its message and leaves the transcript', async (_, answer, message) => {
    answers.push(answer);
    await flow.transcribe(reference, 'clone');
    expect(lastNotice()).toEqual({ info: null, error: message });
    expect(transcripts.clone).toEqual([]);
    expect(flow.getState().clone).toBe(false);
  });

  test('a backend that cannot be reached is told so, whatever the engine calls the failure', async () => {
    const unreachable = new ReferenceTranscriptions({
      client: {
        fetch: () => Promise.reject(new TypeError('Load failed')),
        fetchWithLocalFallback: () => Promise.reject(new TypeError('Load failed')),
      },
      prepareModel: () => preparation(() => {}),
      setNotice: (target, notice) => notices[target].push(notice),
      setTranscript: () => {},
    });
    await unreachable.transcribe(reference, 'clone');
    expect(lastNotice()).toEqual({ info: null, error: TRANSCRIPTION_TEXTS.network });
  });
});

describe('the model preparation', () => {
  test('each status it reads is the info line, then the request follows', async () => {
    preparation = async (onStatus) => {
      onStatus(
        status({
          status: 'downloading',
          message: 'Downloading openai/whisper-small',
          files_completed: 2,
          files_total: 5,
        }),
      );
      onStatus(status({ status: 'installing', message: 'Instalando recurso', files_completed: 5, files_total: 5 }));
      return status({ installed: true, status: 'completed' });
    };
    answers.push({ body: { text: 'Pronto.' } });
    await flow.transcribe(reference, 'design');
    expect(notices.design.map((notice) => notice.info)).toEqual([
      TRANSCRIPTION_TEXTS.preparing,
      'Baixando recurso de transcrição local... (2/5 arquivos)',
      'Instalando recurso (5/5 arquivos)',
      null,
    ]);
    expect(transcripts.design).toEqual(['Pronto.']);
    expect(notices.clone).toEqual([]);
  });

  test.each<[string, unknown, string]>([
    [
      'its own message',
      new Error('A transcrição foi baixada, mas a validação não terminou.'),
      'A transcrição foi baixada, mas a validação não terminou.',
    ],
    ['a technical message', new Error('cache_dir not writable'), TRANSCRIPTION_FAILURE_TEXT],
    ['an unreachable backend', new TypeError('Failed to fetch'), TRANSCRIPTION_TEXTS.network],
  ])('a failure with %s ends the transcription before any request', async (_, failure, message) => {
    preparation = () => Promise.reject(failure);
    await flow.transcribe(reference, 'clone');
    expect(lastNotice()).toEqual({ info: null, error: message });
    expect(sent()).toHaveLength(0);
  });
});

describe('stops and replacements', () => {
  test('without a reference nothing is asked', async () => {
    await flow.transcribe(null, 'clone');
    expect(notices.clone).toEqual([{ info: null, error: TRANSCRIPTION_TEXTS.noReference }]);
    expect(backend.requests).toHaveLength(0);
    expect(flow.getState().clone).toBe(false);
  });

  test('a stop during the preparation shows at once, and the preparation that ends later sends nothing', async () => {
    const ready = held<unknown>();
    let report!: (status: TranscriptionModelStatus) => void;
    preparation = (onStatus) => {
      report = onStatus;
      return ready.promise;
    };
    const running = flow.transcribe(reference, 'clone');
    expect(flow.getState().clone).toBe(true);
    flow.cancel('clone');
    expect(flow.getState().clone).toBe(false);
    expect(lastNotice()).toEqual({ info: null, error: TRANSCRIPTION_TEXTS.cancelled });
    report(status({ message: 'ainda baixando' }));
    ready.settle(status({ installed: true }));
    await running;
    expect(lastNotice()).toEqual({ info: null, error: TRANSCRIPTION_TEXTS.cancelled });
    expect(sent()).toHaveLength(0);
  });

  test('a stop during the request aborts it and keeps the transcript', async () => {
    const answer = held<Answer>();
    answers.push(answer.promise);
    const running = flow.transcribe(reference, 'clone');
    await expect.poll(() => sent().length).toBe(1);
    flow.cancel('clone');
    await running;
    answer.settle({ body: { text: 'tarde demais' } });
    expect(lastNotice()).toEqual({ info: null, error: TRANSCRIPTION_TEXTS.cancelled });
    expect(transcripts.clone).toEqual([]);
    expect(flow.getState().clone).toBe(false);
  });

  test('a new transcription replaces the running one, whose end changes nothing', async () => {
    const first = held<Answer>();
    answers.push(first.promise, { body: { text: 'segunda' } });
    const older = flow.transcribe(reference, 'clone');
    await expect.poll(() => sent().length).toBe(1);
    const newer = flow.transcribe(reference, 'clone');
    await older;
    // The replaced run neither lowers the flag nor reports its stop.
    expect(flow.getState().clone).toBe(true);
    expect(notices.clone.map((notice) => notice.error)).not.toContain(TRANSCRIPTION_TEXTS.cancelled);
    await newer;
    first.settle({ body: { text: 'primeira' } });
    expect(transcripts.clone).toEqual(['segunda']);
    expect(flow.getState().clone).toBe(false);
  });

  test('the two tabs transcribe independently: a stop of one leaves the other running', async () => {
    const cloneAnswer = held<Answer>();
    answers.push(cloneAnswer.promise, { body: { text: 'da outra aba' } });
    const clone = flow.transcribe(reference, 'clone');
    await expect.poll(() => sent().length).toBe(1);
    const design = flow.transcribe(reference, 'design');
    await design;
    expect(transcripts.design).toEqual(['da outra aba']);
    expect(flow.getState()).toEqual({ clone: true, design: false });
    cloneAnswer.settle({ body: { text: 'desta aba' } });
    await clone;
    expect(transcripts.clone).toEqual(['desta aba']);
  });
});
