// @vitest-environment node
// The text director against the Gemini stand-in on a real loopback socket.
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';

import { useFakeClockFetch, type FakeClockFetch } from '../../testing/fakeClockFetch';
import { geminiStandinSession, type GeminiFault } from '../../testing/geminiStandin';
import { geminiApiOrigin } from '../geminiApi';
import { extractDirectorText, GeminiTextDirectorRequestError, readTextDirectorError } from './textDirector';

const KEY = 'AIzaSyStandinKey-0000000000000000000001';
const session = geminiStandinSession(geminiApiOrigin);
const faults = (...list: GeminiFault[]) => session.standin.script({ faults: list });
const failure = (promise: Promise<unknown>) =>
  promise.then(
    () => expect.unreachable('it should fail'),
    (error: unknown) => error,
  );

// Each test gets the queue and its pacing fresh, as a page that was just loaded.
async function director() {
  vi.resetModules();
  return import('./textDirector');
}

let model = 0;
// Requests of one model are paced 6 s apart: a model of its own per request
// keeps tests on real time from waiting.
const freshModel = () => `gemini-test-director-${++model}`;

describe('requestTextDirector', () => {
  test('posts the prompt to interactions with the key in its header only', async () => {
    const { requestTextDirector } = await director();
    await session.standin.script({ director_text: 'Texto do diretor.' });
    const id = freshModel();
    expect(await requestTextDirector({ apiKey: KEY, model: `  models/${id} `, prompt: 'Roteiro "com" aspas\n' })).toBe(
      'Texto do diretor.',
    );
    const [entry] = await session.standin.log();
    expect(entry).toMatchObject({
      method: 'POST',
      path: '/v1beta/interactions',
      key: KEY,
      content_type: 'application/json',
      query: {},
    });
    expect(entry.body_text).toBe(JSON.stringify({ model: id, input: 'Roteiro "com" aspas\n' }));
  });

  test('a text that quotes the key it was sent comes without it', async () => {
    const { requestTextDirector } = await director();
    await session.standin.script({ director_text: `Sua chave ${KEY} foi lida. Fim ${KEY}` });
    expect(await requestTextDirector({ apiKey: KEY, model: freshModel(), prompt: 'Roteiro.' })).toBe(
      'Sua chave [oculto] foi lida. Fim [oculto]',
    );
  });

  test.each<[string, GeminiFault, Partial<GeminiTextDirectorRequestError>]>([
    [
      'the API’s first sentence',
      {
        route: 'interactions',
        fault: 'http_error',
        http: 400,
        message: 'Invalid value at model. Check it.',
        status: 'INVALID_ARGUMENT',
      },
      { message: 'Invalid value at model', statusCode: 400, status: 'INVALID_ARGUMENT' },
    ],
    [
      'a busy answer',
      {
        route: 'interactions',
        fault: 'http_error',
        http: 429,
        message: 'Resource exhausted.',
        status: 'RESOURCE_EXHAUSTED',
      },
      { message: 'Resource exhausted', statusCode: 429, status: 'RESOURCE_EXHAUSTED' },
    ],
    [
      'a body that is not JSON',
      { route: 'interactions', fault: 'answer', http: 502, raw: '<html>Bad gateway</html>' },
      { message: 'Gemini retornou HTTP 502.', statusCode: 502, status: undefined },
    ],
    [
      'the key hidden where the API quotes it',
      { route: 'interactions', fault: 'http_error', http: 400, message: `API key ${KEY} not valid. Pass a valid key.` },
      { message: 'API key [oculto] not valid', statusCode: 400 },
    ],
    [
      'a message that starts with its full stop',
      { route: 'interactions', fault: 'answer', http: 500, body: { error: { message: '. oops' } } },
      { message: 'Gemini retornou HTTP 500.', statusCode: 500 },
    ],
  ])('fails with %s', async (_case, fault, expected) => {
    const { requestTextDirector, GeminiTextDirectorRequestError: ErrorType } = await director();
    await faults(fault);
    const error = await failure(requestTextDirector({ apiKey: KEY, model: freshModel(), prompt: 'Oi' }));
    expect(error).toBeInstanceOf(ErrorType);
    expect(error).toMatchObject({ name: 'GeminiTextDirectorRequestError', ...expected });
  });

  test.each<[string, unknown]>([
    ['an answer that is no object', ['texto']],
    [
      'an answer without text',
      { output_text: '  ', steps: [{ type: 'model_output', content: [{ type: 'text', text: ' ' }] }] },
    ],
    ['an answer that is not JSON', 'not json'],
  ])('refuses %s', async (_case, body) => {
    const { requestTextDirector } = await director();
    await faults({
      route: 'interactions',
      fault: 'answer',
      http: 200,
      ...(typeof body === 'string' ? { raw: body } : { body }),
    });
    const error = await failure(requestTextDirector({ apiKey: KEY, model: freshModel(), prompt: 'Oi' }));
    expect(error).toMatchObject({ message: 'A resposta do diretor Gemini nao contem texto.' });
  });

  test('lets network failures and cancellations through unchanged', async () => {
    const { requestTextDirector } = await director();
    await faults({ route: 'interactions', fault: 'drop' });
    expect(await failure(requestTextDirector({ apiKey: KEY, model: freshModel(), prompt: 'Oi' }))).toBeInstanceOf(
      TypeError,
    );
    await faults({ route: 'interactions', fault: 'hang' });
    const controller = new AbortController();
    const pending = failure(
      requestTextDirector({ apiKey: KEY, model: freshModel(), prompt: 'Oi', signal: controller.signal }),
    );
    while ((await session.standin.log()).length < 2) await new Promise((resolve) => setTimeout(resolve, 10));
    const reason = new DOMException('parou', 'AbortError');
    controller.abort(reason);
    expect(await pending).toBe(reason);
  });
});

describe('extractDirectorText', () => {
  test.each<[string, unknown, string]>([
    ['output_text unchanged', { output_text: '  com espaços  ' }, '  com espaços  '],
    ['outputText when output_text is blank', { output_text: ' ', outputText: 'B' }, 'B'],
    [
      'the last model output step when both are blank',
      {
        output_text: '',
        steps: [
          { type: 'model_output', content: [{ type: 'text', text: 'antigo' }] },
          { type: 'thought', content: [{ type: 'text', text: 'não' }] },
          {
            type: 'model_output',
            content: [
              { type: 'text', text: ' Uma ' },
              { type: 'image', text: 'x' },
              { type: 'text', text: 42 },
              { type: 'text', text: 'parte. ' },
            ],
          },
        ],
      },
      'Uma parte.',
    ],
  ])('takes %s', (_case, answer, text) => {
    expect(extractDirectorText(answer)).toBe(text);
  });

  test.each([
    [null],
    ['texto'],
    [42],
    [[{ output_text: 'x' }]],
    [{}],
    [{ steps: 'x' }],
    [{ steps: [null, { type: 'model_output', content: 'x' }] }],
  ])('refuses %j', (answer) => {
    expect(() => extractDirectorText(answer)).toThrow('A resposta do diretor Gemini nao contem texto.');
  });

  test('an error body without a message names the HTTP status', () => {
    expect(readTextDirectorError(503, '')).toMatchObject({
      message: 'Gemini retornou HTTP 503.',
      statusCode: 503,
      status: undefined,
    });
  });
});

describe('runTextDirector', () => {
  let clock: FakeClockFetch;
  beforeEach(() => {
    clock = useFakeClockFetch(geminiApiOrigin);
  });
  afterEach(() => clock.restore());

  const busy = (model: string, times: number, http = 429): GeminiFault => ({
    route: 'interactions',
    fault: 'http_error',
    model,
    http,
    times,
    message: 'Busy.',
    status: http === 429 ? 'RESOURCE_EXHAUSTED' : 'UNAVAILABLE',
  });
  const models = async () => (await session.standin.log()).map((entry) => entry.model);

  test('after three busy answers 6 s apart it asks the second model at once', async () => {
    const { runTextDirector } = await director();
    await session.standin.script({ director_text: 'Pronto.', faults: [busy('gemini-3.5-flash-lite', 3)] });
    const t0 = Date.now();
    expect(await clock.settle(runTextDirector('Oi', KEY))).toBe('Pronto.');
    expect(clock.starts.map((start) => start - t0)).toEqual([0, 6_000, 12_000, 12_000]);
    expect(await models()).toEqual([
      'gemini-3.5-flash-lite',
      'gemini-3.5-flash-lite',
      'gemini-3.5-flash-lite',
      'gemini-3.1-flash-lite',
    ]);
  });

  test('waits its own 1,000 and 2,200 ms when the pacing has already passed', async () => {
    const { runTextDirector } = await director();
    await session.standin.script({
      director_text: 'Pronto.',
      faults: [{ ...busy('gemini-3.5-flash-lite', 2, 503), delay_ms: 0 }],
    });
    // A slow answer uses up the pacing interval: each busy answer comes 7 s after its request.
    const original = globalThis.fetch;
    globalThis.fetch = async (input, init) => {
      const response = await original(input, init);
      if (response.status === 503) await new Promise((resolve) => setTimeout(resolve, 7_000));
      return response;
    };
    const t0 = Date.now();
    try {
      expect(await clock.settle(runTextDirector('Oi', KEY))).toBe('Pronto.');
    } finally {
      globalThis.fetch = original;
    }
    expect(clock.starts.map((start) => start - t0)).toEqual([0, 8_000, 17_200]);
  });

  test('gives up with the last busy answer after six requests', async () => {
    const { runTextDirector } = await director();
    await faults(busy('gemini-3.5-flash-lite', 3, 503), busy('gemini-3.1-flash-lite', 3));
    const t0 = Date.now();
    const error = await clock.settle(failure(runTextDirector('Oi', KEY)));
    expect(error).toMatchObject({ name: 'GeminiTextDirectorRequestError', statusCode: 429 });
    expect(clock.starts.map((start) => start - t0)).toEqual([0, 6_000, 12_000, 12_000, 18_000, 24_000]);
  });

  test.each<[number, string | undefined, boolean]>([
    [500, 'UNAVAILABLE', true],
    [400, 'RESOURCE_EXHAUSTED', true],
    [503, undefined, true],
    [500, 'INTERNAL', false],
    [404, 'NOT_FOUND', false],
  ])('an answer of HTTP %i with the status %s is tried again: %s', async (http, status, retried) => {
    const { runTextDirector } = await director();
    await session.standin.script({
      director_text: 'Pronto.',
      faults: [{ route: 'interactions', fault: 'http_error', http, status, times: 1, message: 'Falhou.' }],
    });
    const t0 = Date.now();
    const outcome = await clock.settle(runTextDirector('Oi', KEY).catch((error: unknown) => error));
    if (retried) expect(outcome).toBe('Pronto.');
    else expect(outcome).toMatchObject({ name: 'GeminiTextDirectorRequestError', statusCode: http, message: 'Falhou' });
    expect(clock.starts.map((start) => start - t0)).toEqual(retried ? [0, 6_000] : [0]);
  });

  test('fails at once on an answer that is not busy, without the second model', async () => {
    const { runTextDirector } = await director();
    await faults({ route: 'interactions', fault: 'http_error', http: 400, message: 'Bad request.' });
    expect(await clock.settle(failure(runTextDirector('Oi', KEY)))).toMatchObject({
      message: 'Bad request',
      statusCode: 400,
    });
    expect(await models()).toEqual(['gemini-3.5-flash-lite']);
  });

  test('a cancellation during the retry wait ends it with the pipeline’s cancellation error', async () => {
    const { runTextDirector } = await director();
    await faults(busy('gemini-3.5-flash-lite', 3));
    const controller = new AbortController();
    const pending = failure(runTextDirector('Oi', KEY, controller.signal));
    // The first busy answer has come back and the 1,000 ms wait has begun.
    while (!(await session.standin.log()).some((entry) => entry.end_ms !== null) || vi.getTimerCount() === 0) {
      await new Promise((resolve) => setImmediate(resolve));
    }
    controller.abort();
    expect(await pending).toMatchObject({ name: 'AbortError', message: 'Operacao cancelada pelo usuario.' });
    expect(clock.starts).toHaveLength(1);
  });
});
