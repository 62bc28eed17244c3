// @vitest-environment node
// One chunk spoken against the Gemini stand-in on a real loopback socket,
// its retries timed on a fake clock that moves only between requests.
import { describe, expect, test } from 'vitest';

import type { FakeClockFetch } from '../../testing/fakeClockFetch';
import type { GeminiFault } from '../../testing/geminiStandin';
import { extractWavData } from '../../audio/wav/wavMerge';
import { failure, speechTestBed, STANDIN_KEY as KEY } from '../../testing/speechTestBed';
import { parseWavHeader } from '../../audio/wav/wavChunks';

let chunkSpeech: typeof import('./chunkSpeech');
let clock: FakeClockFetch;
let t0: number;
const session = speechTestBed(
  () => import('./chunkSpeech'),
  (run) => ({ module: chunkSpeech, clock, t0 } = run),
);
const faults = (...list: GeminiFault[]) => session.standin.script({ faults: list });

const speak = (changes: Partial<Parameters<typeof chunkSpeech.synthesizeChunkWav>[0]> = {}) =>
  chunkSpeech.synthesizeChunkWav({
    text: 'Bom dia.',
    model: 'gemini-3.8-flash-tts',
    voice: 'Kore',
    apiKey: KEY,
    directionPrompt: '',
    ...changes,
  });
const startTimes = () => clock.starts.map((start) => start - t0);
const busy = (http: number, extra: Partial<GeminiFault> = {}): GeminiFault => ({
  route: 'interactions',
  fault: 'http_error',
  http,
  ...extra,
});

describe('the request text', () => {
  test.each<[string, string, string, { text: (h: string) => string; style?: string }]>([
    [
      'a 3.8 model: the text alone, the direction as the style',
      'gemini-3.8-flash-tts',
      'Calm and warm.',
      { text: () => 'Olá [pausa].', style: 'Calm and warm.' },
    ],
    ['the other 3.8 model', 'gemini-3.8-flash-lite-tts', '', { text: () => 'Olá [pausa].', style: '' }],
    [
      'the preview model: header, direction, transcript',
      'gemini-3.1-flash-tts-preview',
      '# NOTE\nSoft.',
      { text: (h) => `${h}\n\n# NOTE\nSoft.\n\n### TRANSCRIPT\nOlá [pausa].` },
    ],
    [
      'the preview model without direction',
      'gemini-3.1-flash-tts-preview',
      '',
      { text: (h) => `${h}\n\n### TRANSCRIPT\nOlá [pausa].` },
    ],
    [
      'a blank direction counts as none',
      'gemini-2.5-flash-preview-tts',
      ' \n ',
      { text: (h) => `${h}\n\n### TRANSCRIPT\nOlá [pausa].` },
    ],
    [
      'a model id held with its prefix is not taken for a 3.8 model',
      'models/gemini-3.8-flash-tts',
      'Calm.',
      { text: (h) => `${h}\n\nCalm.\n\n### TRANSCRIPT\nOlá [pausa].` },
    ],
  ])('%s', (_case, model, direction, expected) => {
    const built = chunkSpeech.chunkSpeechText(model, 'Olá [pausa].', direction);
    expect(built).toEqual({
      text: expected.text(chunkSpeech.chunkSpeechHeader),
      ...(expected.style === undefined ? {} : { style: expected.style }),
    });
  });

  test('goes to the API as the speech client sends it: the style as speech metadata, the header inside the input', async () => {
    await clock.settle(speak({ directionPrompt: 'Calm and warm.' }));
    await clock.settle(speak({ model: 'gemini-3.1-flash-tts-preview', directionPrompt: 'Soft.' }));
    const [bare, preview] = (await session.standin.log()).map((entry) => entry.body);
    expect(bare.input).toEqual([
      {
        type: 'user_input',
        content: [
          { type: 'text', text: 'Bom dia.', annotations: [{ type: 'speech_metadata', style: 'Calm and warm.' }] },
        ],
      },
    ]);
    expect(preview.input).toBe(`${chunkSpeech.chunkSpeechHeader}\n\nSoft.\n\n### TRANSCRIPT\nBom dia.`);
  });
});

describe('synthesizeChunkWav', () => {
  test('gives a 24 kHz mono 16-bit WAV of the samples as answered', async () => {
    const wav = await clock.settle(speak());
    expect(wav.type).toBe('audio/wav');
    const head = parseWavHeader(new Uint8Array(await wav.arrayBuffer()));
    expect(head).toMatchObject({ sampleRate: 24_000, numChannels: 1, bitsPerSample: 16, audioFormat: 1 });
    const [entry] = await session.standin.log();
    expect(entry.key).toBe(KEY);
    expect((await extractWavData(wav)).byteLength).toBe(wav.size - 44);
  });

  test.each<[string, GeminiFault[], number[]]>([
    ['a 503 waits 2.5 s, then 6 s, then 12 s', [busy(503, { times: 3 })], [0, 2_500, 8_500, 20_500]],
    [
      'a 500 and an UNAVAILABLE status are retried',
      [busy(500), busy(418, { status: 'UNAVAILABLE' })],
      [0, 2_500, 8_500],
    ],
    ['a 429 that advises 30 s waits 30 s', [busy(429, { retry_delay: '30s' })], [0, 30_000]],
    ['an advised delay shorter than the plan keeps the plan', [busy(429, { retry_delay: '1s' })], [0, 2_500]],
    [
      'a RESOURCE_EXHAUSTED status under another code is retried',
      [busy(400, { status: 'RESOURCE_EXHAUSTED' })],
      [0, 2_500],
    ],
    ['an answer cut off mid-body is retried', [{ route: 'interactions', fault: 'cut_body' }], [0, 2_500]],
  ])('%s', async (_case, list, starts) => {
    await faults(...list);
    const wav = await clock.settle(speak());
    expect(wav.type).toBe('audio/wav');
    expect(startTimes()).toEqual(starts);
  });

  test('four 503 answers in a row throw the fourth', async () => {
    await faults(busy(503, { times: 3, message: 'Busy before.' }), busy(503, { message: 'Busy at last.' }));
    const error = await clock.settle(failure(speak()));
    expect(error).toMatchObject({ name: 'GeminiTtsRequestError', statusCode: 503, message: 'Busy at last.' });
    expect(startTimes()).toEqual([0, 2_500, 8_500, 20_500]);
  });

  test.each<[string, GeminiFault, object]>([
    ['HTTP 400', busy(400, { message: 'Bad voice.' }), { statusCode: 400, message: 'Bad voice.' }],
    ['HTTP 403', busy(403), { statusCode: 403 }],
    ['HTTP 404 of a 3.8 model', busy(404), { statusCode: 404 }],
    [
      'a connection dropped before an answer (the client’s network failure)',
      { route: 'interactions', fault: 'drop' },
      { statusCode: 0, status: 'NETWORK' },
    ],
    [
      'a missing completion',
      { route: 'interactions', fault: 'in_progress' },
      { statusCode: 200, status: 'IN_PROGRESS' },
    ],
    [
      'audio that is not PCM16',
      { route: 'interactions', fault: 'odd_audio' },
      { message: 'O audio retornado pelo Gemini nao e PCM16 valido.' },
    ],
    [
      'no audio',
      { route: 'interactions', fault: 'no_audio' },
      { message: 'A resposta do Gemini nao contem audio PCM.' },
    ],
    [
      'an advised delay beyond what a timer holds',
      busy(429, { retry_delay: '2147484s' }),
      { statusCode: 429, retryDelayMs: 2_147_484_000 },
    ],
  ])('%s is thrown without a retry', async (_case, fault, expected) => {
    await faults({ ...fault, times: 0 });
    expect(await clock.settle(failure(speak()))).toMatchObject(expected);
    expect(startTimes()).toEqual([0]);
  });

  test('an advised delay a timer can just hold is waited for', async () => {
    await faults(busy(429, { retry_delay: '2147483.647s' }));
    await clock.settle(speak());
    expect(startTimes()).toEqual([0, 2_147_483_647]);
  });

  test('a cancellation during a retry wait ends it at once with the pipeline’s cancellation', async () => {
    await faults(busy(503, { times: 0 }));
    const controller = new AbortController();
    setTimeout(() => controller.abort(), 1_000);
    const error = await clock.settle(failure(speak({ signal: controller.signal })));
    expect(error).toMatchObject({ name: 'AbortError', message: 'Operacao cancelada pelo usuario.' });
    expect(startTimes()).toEqual([0]);
    expect(Date.now() - t0).toBe(1_000);
  });
});

describe('isRetryableSpeechError', () => {
  test.each<[string, unknown, boolean]>([
    ['a broken-off body in Chromium', new TypeError('network error'), true],
    ['a broken-off body in WebKitGTK', new TypeError('Load failed'), true],
    ['a message naming an unfinished audio stream', new Error('The Audio stream could not be completed.'), true],
    ['a message naming a failed fetch', new Error('Failed to fetch'), true],
    ['a cancellation', new DOMException('The operation was aborted due to a network change', 'AbortError'), false],
    ['a plain error', new Error('Algo deu errado.'), false],
    ['a parse error', new SyntaxError('Unexpected end of JSON input'), false],
    ['something that is not an error', 'network', false],
  ])('%s: %s', (_case, error, retryable) => {
    expect(chunkSpeech.isRetryableSpeechError(error)).toBe(retryable);
  });
});
