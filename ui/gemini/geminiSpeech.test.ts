// @vitest-environment node
// The speech client against the Gemini stand-in on a real loopback socket:
// the build's Gemini origin is routed to it, as the browser tests do.
import { describe, expect, test, vi } from 'vitest';

import { geminiStandinSession, startGeminiStandin, type GeminiFault } from '../testing/geminiStandin';
import { geminiApiOrigin } from './geminiApi';
import {
  decodePcm16Base64,
  findResponseAudio,
  GeminiTtsRequestError,
  isGemini38TtsModel,
  parseRetryDelay,
  synthesizeGeminiSpeech,
  usesInteractionsApi,
} from './geminiSpeech';

const KEY = 'AIzaSyStandinKey-0000000000000000000001';
const session = geminiStandinSession(geminiApiOrigin);

const speak = (model: string, extra: { style?: string; signal?: AbortSignal; text?: string } = {}) =>
  synthesizeGeminiSpeech({
    apiKey: KEY,
    model,
    text: extra.text ?? 'Olá, tudo bem?',
    voice: 'Kore',
    style: extra.style,
    signal: extra.signal,
  });
const faults = (...list: GeminiFault[]) => session.standin.script({ faults: list });
const failure = (promise: Promise<unknown>) =>
  promise.then(
    () => expect.unreachable('it should fail'),
    (error: unknown) => error,
  );

describe('request bodies', () => {
  test.each<{ model: string; style?: string; path: string; body: unknown }>([
    {
      model: '  models/gemini-3.1-flash-tts-preview ',
      style: 'alegre',
      path: '/v1beta/interactions',
      body: {
        model: 'gemini-3.1-flash-tts-preview',
        input: 'Olá, tudo bem?',
        response_format: { type: 'audio' },
        generation_config: { speech_config: [{ voice: 'Kore' }] },
      },
    },
    {
      model: 'gemini-3.8-flash-tts',
      style: '  sussurrando, com calma \n',
      path: '/v1beta/interactions',
      body: {
        model: 'gemini-3.8-flash-tts',
        input: [
          {
            type: 'user_input',
            content: [
              {
                type: 'text',
                text: 'Olá, tudo bem?',
                annotations: [{ type: 'speech_metadata', style: 'sussurrando, com calma' }],
              },
            ],
          },
        ],
        response_format: { type: 'audio', mime_type: 'audio/l16', sample_rate: 24000 },
        generation_config: { speech_config: [{ voice: 'Kore' }] },
      },
    },
    {
      model: 'gemini-3.8-flash-lite-tts',
      style: '   ',
      path: '/v1beta/interactions',
      body: {
        model: 'gemini-3.8-flash-lite-tts',
        input: [{ type: 'user_input', content: [{ type: 'text', text: 'Olá, tudo bem?' }] }],
        response_format: { type: 'audio', mime_type: 'audio/l16', sample_rate: 24000 },
        generation_config: { speech_config: [{ voice: 'Kore' }] },
      },
    },
    {
      model: 'models/gemini-2.5-flash-preview-tts',
      style: 'alegre',
      path: '/v1beta/models/gemini-2.5-flash-preview-tts:generateContent',
      body: {
        contents: [{ parts: [{ text: 'Olá, tudo bem?' }] }],
        generationConfig: {
          responseModalities: ['AUDIO'],
          speechConfig: { voiceConfig: { prebuiltVoiceConfig: { voiceName: 'Kore' } } },
        },
      },
    },
  ])(
    '$model sends exactly its body to $path, the key only in its header, and gets real speech',
    async ({ model, style, path, body }) => {
      const result = await speak(model, { style });
      const [request] = await session.standin.log();
      expect(request).toMatchObject({ method: 'POST', path, query: {}, key: KEY, content_type: 'application/json' });
      expect(request.body_text).toBe(JSON.stringify(body));
      expect(result.source).toBe(path.endsWith(':generateContent') ? 'generateContent' : 'interactions');
      expect(result.sampleRate).toBe(24_000);
      // about a second of speech, not silence
      expect(result.pcm16.length / result.sampleRate).toBeGreaterThan(0.4);
      expect(result.pcm16.length / result.sampleRate).toBeLessThan(4);
      const rms = Math.sqrt(result.pcm16.reduce((sum, sample) => sum + sample * sample, 0) / result.pcm16.length);
      expect(rms).toBeGreaterThan(300);
    },
  );

  test('model ids: only the two 3.8 ids, written exactly, are 3.8 models', () => {
    expect(
      ['gemini-3.8-flash-tts', 'gemini-3.8-flash-lite-tts', ' gemini-3.8-flash-tts', 'models/gemini-3.8-flash-tts'].map(
        isGemini38TtsModel,
      ),
    ).toEqual([true, true, false, false]);
    expect(
      ['gemini-3.1-flash-tts-preview', 'gemini-3.8-flash-tts', 'gemini-2.5-flash-preview-tts'].map(usesInteractionsApi),
    ).toEqual([true, true, false]);
  });
});

describe('the generate-content fallback', () => {
  test.each([404, 405, 501])(
    'an interactions answer of %i for the preview model leads to exactly one generate-content request',
    async (http) => {
      await faults({ route: 'interactions', fault: 'http_error', http });
      const result = await speak('gemini-3.1-flash-tts-preview');
      expect(result.source).toBe('generateContent');
      const log = await session.standin.log();
      expect(log.map((entry) => [entry.path, entry.http])).toEqual([
        ['/v1beta/interactions', http],
        ['/v1beta/models/gemini-3.1-flash-tts-preview:generateContent', 200],
      ]);
      expect(log[1].key).toBe(KEY);
    },
  );

  test('a 3.8 model’s 404 and every model’s 400 are thrown at once', async () => {
    await faults({ route: 'interactions', fault: 'http_error', http: 404, model: 'gemini-3.8-flash-tts' });
    expect(await failure(speak('gemini-3.8-flash-tts'))).toMatchObject({ statusCode: 404, status: 'NOT_FOUND' });
    await faults({ route: 'interactions', fault: 'http_error', http: 400 });
    expect(await failure(speak('gemini-3.1-flash-tts-preview'))).toMatchObject({
      statusCode: 400,
      status: 'INVALID_ARGUMENT',
    });
    expect((await session.standin.log()).map((entry) => entry.route)).toEqual(['interactions', 'interactions']);
  });

  test('a failed fallback is thrown as the error of its own answer', async () => {
    await faults(
      { route: 'interactions', fault: 'http_error', http: 404 },
      { route: 'generateContent', fault: 'http_error', http: 503 },
    );
    const error = await failure(speak('gemini-3.1-flash-tts-preview'));
    expect(error).toBeInstanceOf(GeminiTtsRequestError);
    expect(error).toMatchObject({
      statusCode: 503,
      status: 'UNAVAILABLE',
      message: 'The model is overloaded. Please try again later.',
    });
  });
});

describe('errors', () => {
  test.each<{ fault: GeminiFault; error: Partial<GeminiTtsRequestError> }>([
    {
      fault: { route: '*', fault: 'http_error', http: 403 },
      error: { statusCode: 403, status: 'PERMISSION_DENIED', message: 'The caller does not have permission' },
    },
    {
      fault: { route: '*', fault: 'http_error', http: 429, retry_delay: '17s' },
      error: {
        statusCode: 429,
        status: 'RESOURCE_EXHAUSTED',
        retryDelayMs: 17_000,
        message: 'Resource has been exhausted (e.g. check quota).',
      },
    },
    {
      fault: { route: '*', fault: 'http_error', http: 500 },
      error: { statusCode: 500, status: 'INTERNAL', retryDelayMs: undefined },
    },
    {
      fault: { route: '*', fault: 'http_error', http: 503, message: '  Modelo sobrecarregado.  ' },
      error: { statusCode: 503, status: 'UNAVAILABLE', message: 'Modelo sobrecarregado.' },
    },
    {
      fault: { route: '*', fault: 'answer', http: 502, raw: '<html>Bad Gateway</html>' },
      error: { statusCode: 502, status: undefined, message: 'Gemini retornou HTTP 502.' },
    },
    {
      fault: { route: '*', fault: 'http_error', http: 400, message: '   ' },
      error: { statusCode: 400, message: 'Gemini retornou HTTP 400.' },
    },
    {
      fault: { route: '*', fault: 'http_error', http: 400, message: `API key ${KEY} not valid.` },
      error: { statusCode: 400, message: 'API key [oculto] not valid.' },
    },
    {
      fault: { route: '*', fault: 'in_progress' },
      error: {
        statusCode: 200,
        status: 'IN_PROGRESS',
        message:
          'O Gemini não confirmou a conclusão deste bloco (status: in_progress); ele não será salvo como concluído.',
      },
    },
    {
      fault: {
        route: '*',
        fault: 'in_progress',
        interaction_status: 'FAILED',
        errors: [{ code: 1 }, { message: '' }, { message: 'cota diária' }],
      },
      error: {
        statusCode: 200,
        status: 'FAILED',
        message:
          'O Gemini não confirmou a conclusão deste bloco (status: failed); ele não será salvo como concluído. Detalhes: cota diária',
      },
    },
    {
      fault: {
        route: '*',
        fault: 'in_progress',
        interaction_status: 'failed',
        errors: [{ message: `API key ${KEY} is not valid. Please pass a valid API key.` }],
      },
      error: {
        statusCode: 200,
        status: 'FAILED',
        message:
          'O Gemini não confirmou a conclusão deste bloco (status: failed); ele não será salvo como concluído. Detalhes: API key [oculto] is not valid. Please pass a valid API key.',
      },
    },
    {
      fault: { route: '*', fault: 'in_progress', interaction_status: `bad-${KEY}` },
      error: {
        statusCode: 200,
        status: 'BAD-[OCULTO]',
        message:
          'O Gemini não confirmou a conclusão deste bloco (status: bad-[oculto]); ele não será salvo como concluído.',
      },
    },
    {
      fault: { route: '*', fault: 'answer', http: 200, body: { interaction: { outputs: [] } } },
      error: {
        statusCode: 200,
        status: 'MISSING_STATUS',
        message: 'O Gemini não confirmou a conclusão deste bloco (status: ausente); ele não será salvo como concluído.',
      },
    },
  ])('interactions: $fault.fault $fault.http', async ({ fault, error }) => {
    await faults(fault);
    const thrown = await failure(speak('gemini-3.8-flash-tts'));
    expect(thrown).toBeInstanceOf(GeminiTtsRequestError);
    expect((thrown as Error).name).toBe('GeminiTtsRequestError');
    expect(thrown).toMatchObject(error);
  });

  test.each<{ fault: GeminiFault; error: Partial<GeminiTtsRequestError> }>([
    {
      fault: { route: 'generateContent', fault: 'finish_reason', finish_reason: 'MAX_TOKENS' },
      error: {
        statusCode: 200,
        status: 'MAX_TOKENS',
        message:
          'O Gemini encerrou este bloco sem confirmar a conclusão (MAX_TOKENS); o áudio não será salvo como concluído.',
      },
    },
    {
      fault: {
        route: 'generateContent',
        fault: 'answer',
        http: 200,
        body: { promptFeedback: { blockReason: 'SAFETY' } },
      },
      error: {
        statusCode: 200,
        status: 'MISSING_FINISH_REASON',
        message:
          'O Gemini encerrou este bloco sem confirmar a conclusão (ausente); o áudio não será salvo como concluído.',
      },
    },
    {
      fault: { route: 'generateContent', fault: 'finish_reason', finish_reason: `KEY_${KEY}` },
      error: {
        statusCode: 200,
        status: 'KEY_[oculto]',
        message:
          'O Gemini encerrou este bloco sem confirmar a conclusão (KEY_[oculto]); o áudio não será salvo como concluído.',
      },
    },
  ])('generate content: $error.status', async ({ fault, error }) => {
    await faults(fault);
    expect(await failure(speak('gemini-2.5-flash-preview-tts'))).toMatchObject(error);
  });

  test('an interactions answer whose status is "COMPLETED" passes, with the rate found beside the audio', async () => {
    const data = Buffer.from([1, 0, 2, 0]).toString('base64');
    await faults({
      route: 'interactions',
      fault: 'answer',
      http: 200,
      body: { interaction: { status: 'COMPLETED', outputs: [{ type: 'audio', data, sampleRate: 16_000 }] } },
    });
    const result = await speak('gemini-3.8-flash-tts');
    expect([...result.pcm16]).toEqual([1, 2]);
    expect(result.sampleRate).toBe(16_000);
  });

  const pcm = (...samples: number[]) => Buffer.from(Int16Array.from(samples).buffer).toString('base64');
  test.each<[string, string, unknown]>([
    [
      'a generate-content answer in two inline-data parts',
      'gemini-2.5-flash-preview-tts',
      {
        candidates: [
          {
            finishReason: 'STOP',
            content: {
              parts: [
                { inlineData: { mimeType: 'audio/L16;codec=pcm;rate=16000', data: pcm(1, -2) } },
                { inlineData: { mimeType: 'audio/L16;codec=pcm;rate=16000', data: pcm(3, -4, 5) } },
              ],
            },
          },
        ],
      },
    ],
    [
      'an interactions answer in two audio blocks',
      'gemini-3.8-flash-tts',
      {
        status: 'completed',
        outputs: [
          { type: 'audio', mime_type: 'audio/L16;codec=pcm;rate=16000', data: pcm(1, -2) },
          { type: 'text', text: 'x' },
          { type: 'audio', mime_type: 'audio/L16;codec=pcm;rate=16000', data: pcm(3, -4, 5) },
        ],
      },
    ],
  ])('%s gives all samples in order, at the rate its type names', async (_case, model, body) => {
    await faults({ route: '*', fault: 'answer', http: 200, body });
    const result = await speak(model);
    expect([...result.pcm16]).toEqual([1, -2, 3, -4, 5]);
    expect(result.sampleRate).toBe(16_000);
  });

  test('a part of 3 bytes among good parts fails the answer as invalid PCM16', async () => {
    await faults({
      route: '*',
      fault: 'answer',
      http: 200,
      body: {
        status: 'completed',
        outputs: [
          { type: 'audio', data: pcm(1) },
          { type: 'audio', data: Buffer.from([1, 2, 3]).toString('base64') },
        ],
      },
    });
    expect(await failure(speak('gemini-3.8-flash-tts'))).toMatchObject({
      message: 'O audio retornado pelo Gemini nao e PCM16 valido.',
    });
  });

  // A rate that is not speech would size the samples or the WAV's head: it
  // fails the block before any audio is decoded.
  test.each<[string, Record<string, unknown>]>([
    ['a rate field of 1 Hz', { sample_rate: 1 }],
    ['a rate field of 100 Hz', { sampleRate: 100 }],
    ['a rate field of 0.5 Hz', { sample_rate: 0.5 }],
    ['a rate field of 1e20 Hz', { sample_rate: 1e20 }],
    ['a rate field past 32 bits', { sample_rate: 4_294_991_296 }],
    ['a rate field of 0', { sample_rate: 0 }],
    ['a negative rate field', { sampleRate: -1 }],
    ['a rate field just below speech', { sample_rate: 7_999 }],
    ['a rate field just above speech', { sample_rate: 192_001 }],
    ['a rate field that is text', { sample_rate: '24000' }],
    ['a type of rate=1', { mime_type: 'audio/L16;codec=pcm;rate=1' }],
    ['a type of rate=100', { mime_type: 'audio/L16;codec=pcm;rate=100' }],
    ['a type of rate=0.5', { mime_type: 'audio/L16;codec=pcm;rate=0.5' }],
    ['a type of rate=1e20', { mime_type: 'audio/L16;codec=pcm;rate=1e20' }],
    ['a type of rate=4294991296', { mime_type: 'audio/L16;codec=pcm;rate=4294991296' }],
    ['a type of an empty rate', { mime_type: 'audio/L16;rate=' }],
    ['a good field beside a type of rate=1', { sample_rate: 24_000, mime_type: 'audio/L16;rate=1' }],
  ])('%s fails the block as invalid PCM16 before decoding', async (_case, rate) => {
    await faults({
      route: '*',
      fault: 'answer',
      http: 200,
      body: { status: 'completed', outputs: [{ type: 'audio', data: pcm(1, 2), ...rate }] },
    });
    const decode = vi.spyOn(globalThis, 'atob');
    try {
      expect(await failure(speak('gemini-3.8-flash-tts'))).toMatchObject({
        message: 'O audio retornado pelo Gemini nao e PCM16 valido.',
      });
      expect(decode).not.toHaveBeenCalled();
    } finally {
      decode.mockRestore();
    }
  });

  test('a later part of the same audio at a rate that is not speech fails the block', async () => {
    const l16 = 'audio/L16;codec=pcm;rate=24000';
    await faults({
      route: '*',
      fault: 'answer',
      http: 200,
      body: {
        status: 'completed',
        outputs: [
          { type: 'audio', mime_type: l16, data: pcm(1) },
          { type: 'audio', mime_type: 'audio/L16;codec=pcm;rate=100', data: pcm(2) },
        ],
      },
    });
    expect(await failure(speak('gemini-3.8-flash-tts'))).toMatchObject({
      message: 'O audio retornado pelo Gemini nao e PCM16 valido.',
    });
  });

  test('parts typed three ways, one without a rate, and a sample split 3 + 1 across two parts give every sample in order', async () => {
    const bytes = Buffer.from(Int16Array.from([1, -2, 300, -400]).buffer);
    const base64 = (from: number, to: number) => bytes.subarray(from, to).toString('base64');
    await faults({
      route: 'generateContent',
      fault: 'answer',
      http: 200,
      body: {
        candidates: [
          {
            finishReason: 'STOP',
            content: {
              parts: [
                { inlineData: { mimeType: 'audio/L16;codec=pcm;rate=24000', data: base64(0, 3) } },
                { inlineData: { mimeType: 'audio/L16; codec=pcm; rate=24000', data: base64(3, 4) } },
                { inlineData: { mimeType: 'audio/l16;codec=pcm', data: base64(4, 8) } },
              ],
            },
          },
        ],
      },
    });
    const result = await speak('gemini-2.5-flash-preview-tts');
    expect([...result.pcm16]).toEqual([1, -2, 300, -400]);
    expect(result.sampleRate).toBe(24_000);
  });

  test.each<[string, GeminiFault, string]>([
    ['no audio in the answer', { route: '*', fault: 'no_audio' }, 'A resposta do Gemini nao contem audio PCM.'],
    ['audio of 3 bytes', { route: '*', fault: 'odd_audio' }, 'O audio retornado pelo Gemini nao e PCM16 valido.'],
  ])('%s fails with its message, on both forms', async (_case, fault, message) => {
    await faults({ ...fault, times: 0 });
    for (const model of ['gemini-3.1-flash-tts-preview', 'gemini-2.5-flash-preview-tts']) {
      expect(await failure(speak(model))).toMatchObject({ message });
    }
  });

  test('a malformed success body fails with the platform’s parsing error', async () => {
    await faults({ route: '*', fault: 'answer', http: 200, raw: '{"status": "completed", ' });
    expect(await failure(speak('gemini-3.8-flash-tts'))).toBeInstanceOf(SyntaxError);
  });

  test('a connection that drops, or no server at all, is a network failure; a body cut mid-way keeps the platform’s error', async () => {
    const network = {
      statusCode: 0,
      status: 'NETWORK',
      message: 'Nao foi possivel conectar ao Gemini. Verifique sua conexao e tente novamente.',
    };
    await faults({ route: '*', fault: 'drop' });
    expect(await failure(speak('gemini-3.8-flash-tts'))).toMatchObject(network);

    await faults({ route: '*', fault: 'cut_body' });
    const cut = await failure(speak('gemini-3.8-flash-tts'));
    expect(cut).toBeInstanceOf(TypeError);
    expect(cut).not.toBeInstanceOf(GeminiTtsRequestError);

    const closed = await startGeminiStandin();
    await closed.close();
    session.routeTo(closed);
    try {
      expect(await failure(speak('gemini-3.8-flash-tts'))).toMatchObject(network);
    } finally {
      session.routeTo(session.standin);
    }
  });

  test('a cancelled request that hangs ends at once with the signal’s reason, and the next one is sent', async () => {
    await faults({ route: 'interactions', fault: 'hang' });
    const controller = new AbortController();
    const hanging = failure(speak('gemini-3.8-flash-tts', { signal: controller.signal }));
    const next = speak('gemini-3.8-flash-tts');
    await expect.poll(async () => (await session.standin.log()).length).toBe(1);
    const reason = new DOMException('Operação cancelada.', 'AbortError');
    controller.abort(reason);
    expect(await hanging).toBe(reason);
    await next;
    const log = await session.standin.log();
    expect(log.map((entry) => [entry.fault, entry.aborted])).toEqual([
      ['hang', true],
      [null, false],
    ]);
  });
});

describe('the queue under the client', () => {
  test('two speech requests started together run one after the other', async () => {
    // the first answer comes late: the second must not have been sent meanwhile
    await faults({
      route: 'interactions',
      fault: 'answer',
      http: 200,
      delay_ms: 300,
      body: { status: 'completed', outputs: [{ type: 'audio', data: 'AQA=' }] },
    });
    const [first, second] = await Promise.all([
      speak('gemini-3.8-flash-tts'),
      speak('gemini-3.8-flash-tts', { text: 'Segundo.' }),
    ]);
    expect([first.pcm16.length, second.pcm16.length > 1000]).toEqual([1, true]);
    const [a, b] = await session.standin.log();
    expect(b.at_ms).toBeGreaterThanOrEqual(a.end_ms!);
  });
});

describe('reading answers', () => {
  test.each<[string, unknown, number | undefined]>([
    ['1.5s', '1.5s', 1_500],
    ['2.0001s', '2.0001s', 2_001],
    ['1.1s', '1.1s', 1_100],
    ['0.25s', '0.25s', 250],
    ['30s', '30s', 30_000],
    ['750ms', '750ms', 750],
    ['1m', '1m', undefined],
    ['1.5ms', '1.5ms', undefined],
    ['" 2s"', ' 2s', undefined],
    ['-1s', '-1s', undefined],
    ['a number', 2, undefined],
    ['empty', '', undefined],
  ])('a retryDelay of %s gives %s', async (_name, value, expected) => {
    expect(parseRetryDelay(value)).toBe(expected);
  });

  test('the first retryDelay that parses among the details is the one read', async () => {
    await faults({
      route: '*',
      fault: 'http_error',
      http: 429,
      details: [{ retryDelay: '1m' }, { reason: 'x' }, { retryDelay: '4.2s' }, { retryDelay: '9s' }],
    });
    expect(await failure(speak('gemini-3.8-flash-tts'))).toMatchObject({ retryDelayMs: 4_200 });
  });

  // each level of the answer wraps the audio once more, under `output`
  const nested = (depth: number) => {
    let value: unknown = { inlineData: { data: 'AQA=' } };
    for (let level = 0; level < depth; level++) value = { output: value };
    return value;
  };

  test('audio is searched to depth 6 and no deeper, in the order of the tests', () => {
    expect(findResponseAudio(nested(6))).toEqual({ data: ['AQA='], sampleRate: undefined });
    expect(findResponseAudio(nested(7))).toBeUndefined();
    expect(
      findResponseAudio({ outputs: [{ type: 'text' }, { type: 'AUDIO', data: 'Ag==', sample_rate: 8_000 }] }),
    ).toEqual({ data: ['Ag=='], sampleRate: 8_000 });
    expect(findResponseAudio({ outputAudio: { data: 'Aw==' }, output_audio: { data: '' } })).toEqual({
      data: ['Aw=='],
      sampleRate: undefined,
    });
    expect(findResponseAudio({ type: 'audio', data: 'BA==', inlineData: { data: 'BQ==' } })).toEqual({
      data: ['BQ=='],
      sampleRate: undefined,
    });
    expect(findResponseAudio([{ inlineData: { data: 'AQA=' } }])).toBeUndefined();
  });

  const l16 = (rate: number) => `audio/L16;codec=pcm;rate=${rate}`;
  test.each<[string, unknown, { data: string[]; sampleRate?: number }]>([
    [
      'every inline-data part of the first candidate, in order, text parts left out',
      {
        candidates: [
          {
            content: {
              parts: [
                { inlineData: { mimeType: l16(24_000), data: 'AQA=' } },
                { text: 'x' },
                { inlineData: { mimeType: l16(24_000), data: 'AgA=' } },
              ],
            },
          },
          { content: { parts: [{ inlineData: { data: 'AwA=' } }] } },
        ],
      },
      { data: ['AQA=', 'AgA='], sampleRate: 24_000 },
    ],
    [
      'every audio block of the output, in order',
      {
        status: 'completed',
        outputs: [
          { type: 'audio', mime_type: 'audio/l16', sample_rate: 24_000, data: 'AQA=' },
          { type: 'audio', mime_type: 'audio/l16', sample_rate: 24_000, data: 'AgA=' },
        ],
      },
      { data: ['AQA=', 'AgA='], sampleRate: 24_000 },
    ],
    [
      'a part of another audio type is not joined to the first',
      {
        outputs: [
          { type: 'audio', mime_type: 'audio/l16', data: 'AQA=' },
          { type: 'audio', mime_type: 'audio/wav', data: 'UklG' },
          { type: 'audio', mime_type: 'audio/L16', data: 'AgA=' },
        ],
      },
      { data: ['AQA=', 'AgA='], sampleRate: undefined },
    ],
    [
      'the rate named by the type when no field names one',
      { inlineData: { mimeType: l16(16_000), data: 'AQA=' } },
      { data: ['AQA='], sampleRate: 16_000 },
    ],
    [
      'the rate of the type in any case and spacing',
      { type: 'audio', mime_type: 'audio/l16; RATE = 22050', data: 'AQA=' },
      { data: ['AQA='], sampleRate: 22_050 },
    ],
    [
      'a rate field before the type',
      { inlineData: { mimeType: l16(16_000), sampleRate: 48_000, data: 'AQA=' } },
      { data: ['AQA='], sampleRate: 48_000 },
    ],
    [
      'the parts of one type written three ways, one without a rate, at the rate of the first',
      {
        outputs: [
          { type: 'audio', mime_type: 'audio/L16;codec=pcm;rate=24000', data: 'AQA=' },
          { type: 'audio', mime_type: 'audio/l16; codec=pcm; rate=24000', data: 'AgA=' },
          { type: 'audio', mime_type: 'AUDIO/L16 ; CODEC = pcm', data: 'AwA=' },
          { type: 'audio', mime_type: 'audio/L16;codec=pcm;rate=16000', data: 'BAA=' },
          { type: 'audio', mime_type: 'audio/L16;codec=other;rate=24000', data: 'BQA=' },
        ],
      },
      { data: ['AQA=', 'AgA=', 'AwA='], sampleRate: 24_000 },
    ],
    [
      'parts without a rate after one at the default rate',
      {
        outputs: [
          { type: 'audio', data: 'AQA=', sample_rate: 24_000 },
          { type: 'audio', data: 'AgA=' },
        ],
      },
      { data: ['AQA=', 'AgA='], sampleRate: 24_000 },
    ],
    [
      'the slowest speech rate, named by either field',
      {
        outputs: [
          { type: 'audio', data: 'AQA=', sample_rate: 8_000 },
          { type: 'audio', data: 'AgA=', sampleRate: 8_000 },
        ],
      },
      { data: ['AQA=', 'AgA='], sampleRate: 8_000 },
    ],
    [
      'the fastest speech rate',
      { inlineData: { mimeType: l16(192_000), data: 'AQA=' } },
      { data: ['AQA='], sampleRate: 192_000 },
    ],
  ])('audio found: %s', (_case, answer, expected) => {
    expect(findResponseAudio(answer)).toEqual(expected);
  });

  test('PCM is read as little-endian signed 16-bit samples', () => {
    expect([...decodePcm16Base64(Buffer.from([0x00, 0x80, 0xff, 0x7f, 0xfe, 0xff]).toString('base64'))]).toEqual([
      -32_768, 32_767, -2,
    ]);
    expect(() => decodePcm16Base64('@@@')).toThrow(DOMException);
    expect(() => decodePcm16Base64('')).toThrow('A resposta do Gemini nao contem audio PCM.');
  });
});
