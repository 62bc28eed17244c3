// @vitest-environment node
// The batch generator on a fake clock against a scripted fetch (timing,
// retries, keys, recovery), and once against the Gemini stand-in on a real
// loopback socket.
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';

import { geminiStandinSession } from '../testing/geminiStandin';
import {
  BATCH_RESUME_MISMATCH_MESSAGE,
  BatchAudioGenerator,
  buildAudioGeneration,
  chunkText,
  pcm16ToWav,
  type BatchAudioGeneration,
} from './batchAudioGenerator';
import { geminiApiOrigin } from '../gemini/geminiApi';
import { enqueueGeminiRequest } from '../gemini/geminiQueue';
import { GEMINI_NETWORK_MESSAGE, geminiTtsPreviewModel } from '../gemini/geminiSpeech';

const generator = BatchAudioGenerator.getInstance();
// real speech over a socket: more than the default on a busy machine
vi.setConfig({ testTimeout: 30_000 });
const MODEL = geminiTtsPreviewModel;
const failure = (promise: Promise<unknown>) =>
  promise.then(
    () => expect.unreachable('it should fail'),
    (error: unknown) => error as Error,
  );

describe('chunk plan', () => {
  const x = (n: number) => 'x'.repeat(n);
  // Words of nine letters and a space: a space every ten characters.
  const words = (n: number) => 'abcdefghi '.repeat(n / 10);

  test.each<{ name: string; text: string; plan: (whole: string) => string[] }>([
    {
      name: 'a text of at most 4,000 characters once collapsed is one chunk',
      text: `Olá,\n\n\tmundo.  ${x(3988)}\n`,
      plan: () => [`Olá, mundo. ${x(3988)}`],
    },
    {
      name: 'a period before the floor is ignored: cut before the last space',
      text: `${x(300)}.${words(9_700)}`,
      // spaces at 310, 320, ...: the windows end at 3,990 and 7,980
      plan: (whole) => [whole.slice(0, 3990), whole.slice(3991, 7980), whole.slice(7981)],
    },
    {
      name: 'a space at window position 500 is not past the floor: hard cut',
      text: `${x(500)} ${x(3999)}`,
      plan: (whole) => [whole.slice(0, 4000), x(500)],
    },
    {
      name: 'a period at window position 3,999 ends the chunk',
      text: `${x(1000)} ${x(2997)}. Depois ${x(20)}`,
      plan: () => [`${x(1000)} ${x(2997)}.`, `Depois ${x(20)}`],
    },
    {
      name: 'a question mark past the floor wins over a later space',
      text: `${x(600)}? ${words(4000)}`,
      plan: (whole) => [`${x(600)}?`, ...chunkText(whole.slice(602))],
    },
    { name: 'white space only gives no chunk', text: ' \n\t ', plan: () => [] },
  ])('$name', ({ text, plan }) => {
    const whole = text.replace(/\s+/g, ' ').trim();
    const chunks = chunkText(text);
    expect(chunks).toEqual(plan(whole));
    expect(chunks.every((chunk) => chunk.length <= 4000 && chunk === chunk.trim())).toBe(true);
  });

  test('every character but the collapsed spaces lands in exactly one chunk, in order', () => {
    const text = Array.from(
      { length: 3000 },
      (_, i) => (i % 7 === 0 ? 'Fim.' : `palavra${i}`) + (i % 3 ? ' ' : '\n\t'),
    ).join('');
    expect(chunkText(text).join('').replace(/ /g, '')).toBe(text.replace(/\s+/g, ''));
  });
});

describe('WAV and joining', () => {
  test('24,000 samples make a 48,044-byte WAV whose size field holds 48,036', async () => {
    const samples = Int16Array.from({ length: 24_000 }, (_, i) => (i % 200) * 100 - 10_000);
    const blob = pcm16ToWav(samples);
    const view = new DataView(await blob.arrayBuffer());
    expect(blob.type).toBe('audio/wav');
    expect([
      blob.size,
      view.getUint32(4, true),
      view.getUint32(24, true),
      view.getUint16(22, true),
      view.getUint32(40, true),
    ]).toEqual([48_044, 48_036, 24_000, 1, 48_000]);
    expect(new Int16Array(await blob.slice(44).arrayBuffer())).toEqual(samples);
  });

  test('an empty script gives no samples, no chunks, no recovery and a bare 44-byte WAV', async () => {
    const generation = await generator.generateAudioForFile('  \n ', 'k', 'Aoede', MODEL);
    expect(generation).toEqual({ audioData: new Int16Array(0), duration: 0, chunks: [] });
    const view = new DataView(await pcm16ToWav(generation!.audioData).arrayBuffer());
    expect([view.byteLength, view.getUint32(40, true)]).toEqual([44, 0]);
  });

  test('the total duration counts 24 kHz; each chunk keeps the rate it came with', () => {
    const chunks = [
      { text: 'a', audioData: new Int16Array([1, 2, 3]), duration: 3 / 16_000 },
      { text: 'b', audioData: new Int16Array([4, 5]), duration: 2 / 24_000 },
    ];
    expect(buildAudioGeneration(chunks)).toEqual({
      audioData: new Int16Array([1, 2, 3, 4, 5]),
      duration: 5 / 24_000,
      chunks,
    });
  });
});

// A scripted Gemini: each request is answered by the next entry.
type Answer =
  | { ok: number } // audio of that many samples
  | { http: number; status?: string; message?: string; retryDelay?: string }
  | 'hang'
  | 'network'
  | 'in_progress';

interface Sent {
  at: number;
  key: string;
  input: string;
}

let sent: Sent[];
let answers: Answer[];
let t0: number;

const audioBody = (samples: number) => {
  const bytes = new Uint8Array(samples * 2).map((_, i) => (i * 37) & 0xff);
  return {
    status: 'completed',
    outputs: [{ type: 'audio', sample_rate: 24_000, data: Buffer.from(bytes).toString('base64') }],
  };
};

function answer(next: Answer | undefined, signal?: AbortSignal | null): Promise<Response> {
  const json = (status: number, body: unknown) => Promise.resolve(new Response(JSON.stringify(body), { status }));
  if (next === undefined || next === 'hang') {
    return new Promise((_, reject) => signal?.addEventListener('abort', () => reject(signal.reason), { once: true }));
  }
  if (next === 'network') return Promise.reject(new TypeError('fetch failed'));
  if (next === 'in_progress') return json(200, { status: 'in_progress' });
  if ('ok' in next) return json(200, audioBody(next.ok));
  const details = next.retryDelay
    ? [{ '@type': 'type.googleapis.com/google.rpc.RetryInfo', retryDelay: next.retryDelay }]
    : [];
  return json(next.http, {
    error: { code: next.http, message: next.message ?? `HTTP ${next.http}`, status: next.status, details },
  });
}

const starts = () => sent.map((request) => request.at - t0);
const transcripts = () => sent.map((request) => request.input.slice(request.input.indexOf('TRANSCRIPT:\n') + 12));

describe('against a scripted Gemini on a fake clock', () => {
  beforeEach(() => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'Date'], now: Date.UTC(2030, 0, 1) });
    t0 = Date.now();
    sent = [];
    answers = [];
    vi.stubGlobal('fetch', (_url: string, init: RequestInit) => {
      const body = JSON.parse(String(init.body));
      sent.push({ at: Date.now(), key: (init.headers as Record<string, string>)['x-goog-api-key'], input: body.input });
      return answer(answers.shift(), init.signal);
    });
  });
  afterEach(() => {
    vi.unstubAllGlobals();
    vi.useRealTimers();
  });

  // Keys k1, k2, ... in turn, as the store's rotation hands them out.
  const rotation = () => {
    let n = 0;
    return () => `  k${++n} `;
  };
  // Runs the clock until the promise settles; gives the settled value and the fake time it took.
  async function settle<T>(promise: Promise<T>): Promise<{ value?: T; error?: Error; after: number }> {
    let outcome: { value?: T; error?: Error } | undefined;
    promise.then(
      (value) => (outcome = { value }),
      (error: Error) => (outcome = { error }),
    );
    while (!outcome) await vi.advanceTimersToNextTimerAsync();
    return { ...outcome, after: Date.now() - t0 };
  }

  test.each<{ name: string; script: Answer[]; error?: string; at: number[]; keys?: string[] }>([
    {
      name: 'a 429 without a delay waits 10 s and retries with the next key; a second 429 fails the chunk',
      script: [
        { http: 429, status: 'RESOURCE_EXHAUSTED', message: 'Cota esgotada.' },
        { http: 429, message: 'Cota esgotada de novo.' },
      ],
      error: 'Cota esgotada de novo.',
      at: [0, 10_000],
      keys: ['k1', 'k2'],
    },
    {
      name: 'a retry delay of 30 s named by the API is waited',
      script: [{ http: 429, retryDelay: '30s' }, { ok: 2400 }],
      at: [0, 30_000],
    },
    {
      name: 'an advised delay shorter than the base is waited as advised',
      script: [{ http: 503, retryDelay: '0.5s' }, { ok: 2400 }],
      at: [0, 500],
    },
    { name: 'a busy server is retried after 6 s', script: [{ http: 503 }, { ok: 2400 }], at: [0, 6_000] },
    {
      name: 'INTERNAL is retried by its status',
      script: [{ http: 400, status: 'INTERNAL' }, { ok: 2400 }],
      at: [0, 6_000],
    },
    {
      name: 'an advised delay no timer can hold fails at once',
      script: [{ http: 429, message: 'Volte amanhã.', retryDelay: '3000000s' }, { ok: 2400 }],
      error: 'Volte amanhã.',
      at: [0],
    },
    {
      name: 'a refused key is not retried',
      script: [{ http: 403, status: 'PERMISSION_DENIED' }, { ok: 2400 }],
      error: 'Acesso negado: a chave pode estar suspensa ou ser invalida.',
      at: [0],
    },
    {
      name: 'a network failure is not retried',
      script: ['network', { ok: 2400 }],
      error: GEMINI_NETWORK_MESSAGE,
      at: [0],
    },
    {
      name: 'an unconfirmed answer is not retried',
      script: ['in_progress', { ok: 2400 }],
      error: 'O Gemini não confirmou',
      at: [0],
    },
    {
      name: 'an attempt times out after 120 s and is not retried',
      script: ['hang', { ok: 2400 }],
      error: 'Timeout na requisicao da API (120s).',
      at: [0],
    },
    {
      name: 'a bad request is not retried',
      script: [{ http: 400, message: 'Voz desconhecida.' }],
      error: 'Voz desconhecida.',
      at: [0],
    },
  ])('$name', async ({ script, error, at, keys }) => {
    answers = [...script];
    const retries: number[] = [];
    const outcome = await settle(
      generator.generateAudioChunkWithRetry('Olá.', rotation(), 'Kore', MODEL, '', (n) => retries.push(n)),
    );
    expect(starts()).toEqual(at);
    expect(retries).toEqual(at.slice(1).map((_, i) => i + 1));
    if (keys) expect(sent.map((request) => request.key)).toEqual(keys);
    if (error) expect(outcome.error?.message).toContain(error);
    else expect(outcome.value).toMatchObject({ text: 'Olá.', duration: 0.1 });
  });

  test('the time-out counts from the call, waiting in the request queue included', async () => {
    answers = ['hang', { ok: 2400 }];
    // Another page's request holds the queue for 100 s.
    void enqueueGeminiRequest(() => new Promise((resolve) => setTimeout(resolve, 100_000)));
    const outcome = await settle(generator.generateAudioChunkWithRetry('Olá.', 'k', 'Kore', MODEL));
    expect([outcome.error?.message, outcome.after, starts()]).toEqual([
      'Timeout na requisicao da API (120s).',
      120_000,
      [100_000],
    ]);
  });

  test('no key fails at once, without a request', async () => {
    const outcome = await settle(generator.generateAudioForFile('Olá.', () => '  ', 'Kore', MODEL));
    expect([outcome.error?.message, sent.length]).toEqual(['Nenhuma chave Gemini configurada.', 0]);
  });

  test('the direction is the prompt profile only when it holds text', async () => {
    answers = [{ ok: 10 }, { ok: 10 }];
    await settle(generator.generateAudioChunkWithRetry('Um.', 'k', 'Kore', MODEL, '  \n '));
    await settle(
      generator.generateAudioChunkWithRetry(
        '  Dois\n\ntrês. ',
        'k',
        'Kore',
        MODEL,
        '\n# AUDIO PROFILE: Narrador\nStyle: calmo.  ',
      ),
    );
    const instruction =
      'Generate speech audio only for the transcript. Use performance directions as speaking style only. Do not read labels, headings, markdown, or instructions aloud.';
    expect(sent.map((request) => request.input)).toEqual([
      `${instruction}\n\nTRANSCRIPT:\nUm.`,
      `${instruction}\n\nPERFORMANCE PROFILE (non-spoken):\n# AUDIO PROFILE: Narrador\nStyle: calmo.\n\nTRANSCRIPT:\nDois três.`,
    ]);
  });

  // Five chunks of one sentence each.
  const sentence = (n: number) => `Etapa ${n} ${'lida devagar '.repeat(290)}fim.`;
  const fiveChunks = [1, 2, 3, 4, 5].map(sentence).join(' ');

  test('chunks wait 6 s between them and not after the last; keys rotate across them; progress after each', async () => {
    answers = [{ ok: 100 }, { ok: 200 }, { http: 503 }, { ok: 300 }];
    const progress: unknown[][] = [];
    const script = [1, 2, 3].map(sentence).join('\n');
    const outcome = await settle(
      generator.generateAudioForFile(script, rotation(), 'Kore', MODEL, '', (...args) => progress.push(args)),
    );
    const generation = outcome.value!;
    expect(generation.chunks.map((chunk) => chunk.text)).toEqual(chunkText(script));
    expect(starts()).toEqual([0, 6_000, 12_000, 18_000]);
    expect(outcome.after).toBe(18_000);
    expect(sent.map((request) => request.key)).toEqual(['k1', 'k2', 'k3', 'k4']);
    expect(progress).toEqual([
      [1, 3],
      [2, 3],
      [3, 3, 1],
      [3, 3],
    ]);
    expect([generation.audioData.length, generation.duration, generation.recovery]).toEqual([
      600,
      600 / 24_000,
      undefined,
    ]);
  });

  test('a failure at chunk 3 of 5 keeps chunks 1 and 2 with a recovery; the resume asks for chunks 3 to 5 only', async () => {
    expect(chunkText(fiveChunks)).toHaveLength(5);
    answers = [{ ok: 100 }, { ok: 200 }, { http: 400, message: 'Texto recusado.' }];
    const first = (await settle(generator.generateAudioForFile(fiveChunks, rotation(), 'Kore', MODEL))).value!;
    expect(first.chunks.map((chunk) => chunk.audioData.length)).toEqual([100, 200]);
    expect(first.audioData.length).toBe(300);
    expect(first.recovery).toEqual({
      chunkPlan: chunkText(fiveChunks),
      failedChunkIndex: 2,
      errorMessage: 'Texto recusado.',
    });
    expect(starts()).toEqual([0, 6_000, 12_000]);

    sent = [];
    t0 = Date.now();
    answers = [{ ok: 300 }, { ok: 400 }, { ok: 500 }];
    const progress: unknown[][] = [];
    const resumed = await settle(
      generator.resumeAudioForFile(first.chunks, first.recovery!, rotation(), 'Kore', MODEL, '', (...args) =>
        progress.push(args),
      ),
    );
    expect(transcripts().map((text) => text.slice(0, 7))).toEqual(['Etapa 3', 'Etapa 4', 'Etapa 5']);
    expect([starts(), resumed.after, progress]).toEqual([
      [0, 6_000, 12_000],
      12_000,
      [
        [3, 5],
        [4, 5],
        [5, 5],
      ],
    ]);
    const whole = resumed.value!;
    expect([whole.recovery, whole.chunks.map((chunk) => chunk.audioData.length), whole.duration]).toEqual([
      undefined,
      [100, 200, 300, 400, 500],
      1500 / 24_000,
    ]);
    expect(Array.from(whole.audioData.subarray(0, 300))).toEqual(Array.from(first.audioData));
  });

  test('a resume that fails again keeps what it made and points past it, even when it made nothing', async () => {
    const plan = chunkText(fiveChunks);
    const chunks = plan.slice(0, 2).map((text) => ({ text, audioData: new Int16Array(24) }));
    answers = [{ ok: 100 }, { http: 400, message: 'De novo.' }];
    const again = (
      await settle(
        generator.resumeAudioForFile(
          chunks,
          { chunkPlan: plan, failedChunkIndex: 2, errorMessage: 'x' },
          'k',
          'Kore',
          MODEL,
        ),
      )
    ).value!;
    expect([again.chunks.length, again.recovery, again.chunks[0].duration]).toEqual([
      3,
      { chunkPlan: plan, failedChunkIndex: 3, errorMessage: 'De novo.' },
      0.001,
    ]);

    answers = [{ http: 400, message: 'Ainda não.' }];
    const none = (await settle(generator.resumeAudioForFile(again.chunks, again.recovery!, 'k', 'Kore', MODEL))).value!;
    expect([none.chunks.length, none.recovery?.failedChunkIndex, none.recovery?.errorMessage]).toEqual([
      3,
      3,
      'Ainda não.',
    ]);
  });

  test.each<{ name: string; finished: number; index: number; edit?: boolean }>([
    { name: 'a chunk text one character off', finished: 2, index: 2, edit: true },
    { name: 'fewer chunks than the index', finished: 1, index: 2 },
    { name: 'an index past the plan', finished: 5, index: 5 },
    { name: 'a negative index', finished: 0, index: -1 },
  ])('a resume with $name is refused without a request', async ({ finished, index, edit }) => {
    const plan = chunkText(fiveChunks);
    const chunks = plan
      .slice(0, finished)
      .map((text, i) => ({ text: edit && i === 1 ? `${text}!` : text, audioData: new Int16Array(4) }));
    const outcome = await settle(
      generator.resumeAudioForFile(
        chunks,
        { chunkPlan: plan, failedChunkIndex: index, errorMessage: '' },
        'k',
        'Kore',
        MODEL,
      ),
    );
    expect([outcome.error?.message, sent.length]).toEqual([BATCH_RESUME_MISMATCH_MESSAGE, 0]);
  });

  test('the first chunk failing fails the whole text with its message', async () => {
    answers = [{ http: 400, message: 'Modelo indisponível.' }];
    const outcome = await settle(generator.generateAudioForFile(fiveChunks, 'k', 'Kore', MODEL));
    expect([outcome.error?.message, sent.length]).toEqual(['Modelo indisponível.', 1]);
  });

  test.each<{ name: string; script: Answer[]; abortAt: number; requests: number }>([
    { name: 'during the pause between chunks', script: [{ ok: 100 }], abortAt: 3_000, requests: 1 },
    { name: 'during a request', script: [{ ok: 100 }, 'hang'], abortAt: 6_500, requests: 2 },
    { name: 'during a retry wait', script: [{ ok: 100 }, { http: 503 }], abortAt: 8_000, requests: 2 },
  ])('aborting $name ends the run at once with nothing', async ({ script, abortAt, requests }) => {
    answers = [...script];
    const controller = new AbortController();
    setTimeout(() => controller.abort(), abortAt);
    const outcome = await settle(
      generator.generateAudioForFile(fiveChunks, 'k', 'Kore', MODEL, '', undefined, controller.signal),
    );
    expect([outcome.value, outcome.error, outcome.after, sent.length]).toEqual([
      undefined,
      undefined,
      abortAt,
      requests,
    ]);
  });

  test('one attempt cancelled by its caller says so; a chunk aborted before it starts fails as a cancellation', async () => {
    const controller = new AbortController();
    answers = ['hang'];
    const attempt = generator.generateAudioForChunk({ text: 'Olá.' }, 'k', 'Kore', MODEL, '', controller.signal);
    setTimeout(() => controller.abort(), 1_000);
    expect((await settle(attempt)).value).toEqual({ success: false, error: 'Geracao cancelada.' });
    const refused = await failure(
      generator.regenerateAudioChunk('Olá.', 'k', 'Kore', MODEL, '', undefined, controller.signal),
    );
    expect([refused.name, refused.message, sent.length]).toEqual(['AbortError', 'Geracao cancelada.', 1]);
  });
});

describe('against the Gemini stand-in', () => {
  const session = geminiStandinSession(geminiApiOrigin);

  test('one chunk becomes real speech; the prompt, voice, model and key reach the API as sent', async () => {
    const generation: BatchAudioGeneration | undefined = await generator.generateAudioForFile(
      'Bom dia.\nTudo bem?',
      () => 'AIzaSyStandinKey-batch-1',
      'Puck',
      MODEL,
      'Style: calmo.',
    );
    const [request] = await session.standin.log();
    expect(request).toMatchObject({ route: 'interactions', key: 'AIzaSyStandinKey-batch-1', model: MODEL });
    expect(request.body.generation_config).toEqual({ speech_config: [{ voice: 'Puck' }] });
    expect(request.body.input).toMatch(
      /\n\nPERFORMANCE PROFILE \(non-spoken\):\nStyle: calmo\.\n\nTRANSCRIPT:\nBom dia\. Tudo bem\?$/,
    );
    expect(generation!.chunks).toHaveLength(1);
    expect(generation!.duration).toBeGreaterThan(0.5);
    expect(generation!.chunks[0].duration).toBe(generation!.duration);
    expect(generation!.audioData.some((sample) => Math.abs(sample) > 1000)).toBe(true);
  });

  test('a chunk whose audio type names 16,000 Hz is resampled to the page’s rate at the same length', async () => {
    const samples = Int16Array.from({ length: 16_000 }, (_, i) => Math.round(8_000 * Math.sin(i / 8)));
    const body = {
      status: 'completed',
      outputs: [
        {
          type: 'audio',
          mime_type: 'audio/L16;codec=pcm;rate=16000',
          data: Buffer.from(samples.buffer).toString('base64'),
        },
      ],
    };
    await session.standin.script({ faults: [{ route: 'interactions', fault: 'answer', http: 200, body }] });
    const generation = await generator.generateAudioForFile(
      'Bom dia.',
      () => 'AIzaSyStandinKey-batch-1',
      'Puck',
      MODEL,
    );
    expect(generation!.audioData).toHaveLength(24_000);
    expect([generation!.duration, generation!.chunks[0].duration]).toEqual([1, 1]);
    // sample 2k of the 24 kHz run is sample 2k·2/3 of the 16 kHz one
    for (const at of [0, 300, 12_000, 23_997]) expect(generation!.audioData[at]).toBeCloseTo(samples[(at * 2) / 3], -2);
  });
});
