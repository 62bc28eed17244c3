// @vitest-environment node
// The generation flow against a backend of the test on a real loopback
// socket: what is sent, and what the page shows for each way it ends.
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';

import { createBackendClient } from '../lib/backendClient';
import { GenerationController } from '../lib/generationController';
import { audioChunkValues, type GenerationSettings } from './generationSettings';
import type { ModelReadiness } from '../models/modelReadiness';
import {
  startLoopbackBackend,
  type Answer,
  type ArrivedRequest,
  type LoopbackBackend,
} from '../testing/loopbackBackend';
import { createGenerationTimers } from './generationTimers';
import { LocalGeneration, MESSAGES, type GenerationInputs } from './localGeneration';

const SETTINGS: GenerationSettings = {
  speed: 1.5,
  num_step: 32,
  guidance_scale: 1.5,
  ...audioChunkValues('q8_native'),
  pitch_shift: -0.5,
  model_profile: 'q8_native',
  lang: '',
  ggml_backend: '',
};

const inputs = (overrides: Partial<GenerationInputs> = {}): GenerationInputs => ({
  mode: 'tts',
  text: ' Olá, mundo. ',
  voice: { source: 'pack', name: 'Kore' },
  referenceAudio: null,
  referenceText: '',
  voiceUseConsent: false,
  settings: SETTINGS,
  ...overrides,
});

const segment = (index: number, file: string, text = `Frase ${index + 1}.`) => ({
  index,
  text,
  file,
  duration_seconds: 1.25,
});
const narrationReply = (
  id: string,
  file: string,
  segments = [segment(0, '/outputs/temp_s1.wav'), segment(1, '/outputs/temp_s2.wav')],
) => ({
  file,
  narration: { session_id: id, file, segments, created_at: 1, updated_at: 1 },
});

// Answers by path from queues the test fills; a generation path without an
// answer left says so.
type Planned = Answer | ((request: ArrivedRequest) => Answer | Promise<Answer>);
let planned: Map<string, Planned[]>;
const plan = (path: string, ...answers: Planned[]) => planned.set(path, [...(planned.get(path) ?? []), ...answers]);

let backend: LoopbackBackend;
let errors: (string | null)[];
let setupOpened: number;
let readiness: () => Promise<ModelReadiness>;
let controller: GenerationController;
let flow: LocalGeneration;
let timers: ReturnType<typeof createGenerationTimers>;

beforeEach(async () => {
  (globalThis as { window?: unknown }).window = globalThis;
  planned = new Map();
  backend = await startLoopbackBackend((request) => {
    const queue = planned.get(request.path);
    const next = queue?.shift();
    if (!next)
      return request.path.startsWith('/generate/cancel/') || request.method === 'DELETE'
        ? { body: { ok: true } }
        : { status: 599, raw: 'unplanned' };
    return typeof next === 'function' ? next(request) : next;
  });
  errors = [];
  setupOpened = 0;
  readiness = async () => ({ ok: true });
  controller = new GenerationController();
  // The timers' ticking stays still, so that the clock is read only when a
  // run starts and stops; each reading moves it on a little more than the
  // last, so that every run takes a time of its own.
  vi.useFakeTimers({ toFake: ['setInterval', 'clearInterval'] });
  let clock = 0;
  let step = 0;
  timers = createGenerationTimers(['tts', 'clone', 'design', 'voiceDesign'], () => (clock += 250 * ++step));
  flow = new LocalGeneration({
    client: createBackendClient([]),
    controller,
    timers,
    checkModelReadiness: () => readiness(),
    openModelSetup: () => setupOpened++,
    setError: (message) => errors.push(message),
  });
});

afterEach(async () => {
  timers.dispose();
  vi.useRealTimers();
  await backend.close();
});

const sent = (path: string) => backend.requests.filter((request) => request.path === path);
const lastError = () => errors.at(-1) ?? null;
const state = () => flow.getState();
const formOf = async (request: ArrivedRequest) =>
  [
    ...(
      await new Response(new Uint8Array(request.body), {
        headers: { 'content-type': String(request.headers['content-type']) },
      }).formData()
    ).entries(),
  ].map(([name, value]) =>
    typeof value === 'string' ? [name, value] : [name, `file:${(value as File).name}:${(value as File).size}`],
  );

// A promise the test settles itself, to hold a step of the flow.
function held<T>() {
  let settle!: (value: T) => void;
  const promise = new Promise<T>((resolve) => (settle = resolve));
  return { promise, settle };
}

describe('the requests', () => {
  test('a packaged voice posts JSON in the field order, with the text as typed and both headers', async () => {
    plan('/generate/preset', { body: { file: '/outputs/temp_1.wav' } });
    await flow.generateLocalAudio(inputs());
    const [request] = sent('/generate/preset');
    expect(request.headers['content-type']).toBe('application/json');
    expect(request.headers['x-morvane-generation-id']).toMatch(/^[0-9a-f-]{36}$/);
    expect(request.headers['x-morvane-narration-segments']).toBe('1');
    expect(request.body.toString()).toBe(
      '{"text":" Olá, mundo. ","voice_name":"Kore","speed":1.5,"num_step":32,"guidance_scale":1.5,"audio_chunk_duration":12,"audio_chunk_threshold":18,"pitch_shift":-0.5,"model_profile":"q8_native","lang":"","ggml_backend":""}',
    );
    expect(state()).toMatchObject({
      audioUrl: `/outputs/temp_1.wav`,
      narrationMessage: null,
      isPreparing: false,
      isGenerating: false,
    });
    expect(timers.getLabel('tts')).toMatch(/^Último tempo: \d/);
  });

  test('a saved voice and the clone tab post multipart forms in their order; the automatic language is left out', async () => {
    plan('/generate/user-preset', { body: { file: '/outputs/temp_1.wav' } });
    plan('/generate/clone', { body: { file: '/outputs/temp_2.wav' } });
    await flow.generateLocalAudio(inputs({ voice: { source: 'user', name: 'Minha voz' } }));
    const reference = new File([new Uint8Array(44)], 'referencia.wav', { type: 'audio/wav' });
    await flow.generateLocalAudio(
      inputs({
        mode: 'clone',
        voice: null,
        referenceAudio: reference,
        referenceText: '  Olá eu.  ',
        voiceUseConsent: true,
        settings: { ...SETTINGS, lang: 'pt', ggml_backend: 'CUDA0' },
      }),
    );
    const settingsFields = [
      ['speed', '1.5'],
      ['num_step', '32'],
      ['guidance_scale', '1.5'],
      ['audio_chunk_duration', '12'],
      ['audio_chunk_threshold', '18'],
      ['pitch_shift', '-0.5'],
      ['model_profile', 'q8_native'],
    ];
    expect(await formOf(sent('/generate/user-preset')[0])).toEqual([
      ['text', ' Olá, mundo. '],
      ['preset_name', 'Minha voz'],
      ...settingsFields,
    ]);
    expect(await formOf(sent('/generate/clone')[0])).toEqual([
      ['text', ' Olá, mundo. '],
      ['ref_audio', 'file:referencia.wav:44'],
      ['ref_text', 'Olá eu.'],
      ...settingsFields,
      ['lang', 'pt'],
      ['ggml_backend', 'CUDA0'],
    ]);
    expect(sent('/generate/clone')[0].headers['x-morvane-narration-segments']).toBe('1');
    expect(timers.getLabel('clone')).toMatch(/^Último tempo: \d/);
  });

  test.each([
    { name: 'blank text', given: inputs({ text: ' \n\t' }), error: MESSAGES.blankText },
    {
      name: 'a clone without reference audio',
      given: inputs({ mode: 'clone', text: 'x' }),
      error: MESSAGES.noReferenceAudio,
    },
    {
      name: 'a clone without consent',
      given: inputs({ mode: 'clone', referenceAudio: new Blob(['x']) }),
      error: MESSAGES.noConsent,
    },
    { name: 'no selected voice', given: inputs({ voice: null }), error: MESSAGES.noVoice },
  ])('$name sends nothing and keeps the previous audio', async ({ given, error }) => {
    plan('/generate/preset', { body: { file: '/outputs/temp_1.wav' } });
    await flow.generateLocalAudio(inputs());
    await flow.generateLocalAudio(given);
    expect(lastError()).toBe(error);
    expect(backend.requests.filter((request) => request.path.startsWith('/generate/'))).toHaveLength(1);
    expect(state().audioUrl).toBe(`/outputs/temp_1.wav`);
  });

  test('two quick presses send one request', async () => {
    plan('/generate/preset', { body: { file: '/outputs/temp_1.wav' } });
    await Promise.all([flow.generateLocalAudio(inputs()), flow.generateLocalAudio(inputs())]);
    expect(sent('/generate/preset')).toHaveLength(1);
  });
});

describe('answers and their messages', () => {
  test.each([
    {
      name: 'a failure with a detail',
      answer: { status: 500, body: { detail: 'Sem memória.' } },
      error: 'Sem memória.',
    },
    { name: 'a failure whose body is not JSON', answer: { status: 502, raw: '<html>' }, error: 'Erro desconhecido' },
    {
      name: 'a failure with an empty detail',
      answer: { status: 400, body: { detail: '' } },
      error: 'Erro desconhecido',
    },
    {
      name: 'a success whose body is not JSON',
      answer: { raw: 'ok' },
      error: 'O backend não retornou o arquivo de áudio gerado.',
    },
    {
      name: 'a narration with a blank segment',
      answer: { body: narrationReply('n', '/outputs/temp_n.wav', [segment(0, '/outputs/a.wav', '  ')]) },
      error: 'O backend retornou uma narração inválida.',
    },
    {
      name: 'a file that climbs out of the folder',
      answer: { body: { file: '../../escape.wav' } },
      error: 'O backend não retornou o arquivo de áudio gerado.',
    },
    { name: 'a dropped connection', answer: { drop: true }, error: MESSAGES.generationConnectionLost },
  ])('$name is shown in the alert, and the previous audio stays', async ({ answer, error }) => {
    plan('/generate/preset', { body: { file: '/outputs/temp_1.wav' } }, answer);
    await flow.generateLocalAudio(inputs());
    await flow.generateLocalAudio(inputs());
    expect(lastError()).toEqual(error);
    expect(lastError()).not.toBe('');
    expect(state()).toMatchObject({ audioUrl: `/outputs/temp_1.wav`, narrationMessage: null, isGenerating: false });
    expect(backend.requests.filter((request) => request.method === 'DELETE')).toEqual([]);
    // A failed run keeps the last time.
    expect(timers.getLabel('tts')).toBe('Último tempo: 0.50s');
  });

  test('a model that is not ready sends nothing and opens the setup when asked', async () => {
    readiness = async () => ({
      ok: false,
      message: 'Modelo (Leve) nao encontrado no cliente.',
      shouldOpenModelSetup: true,
    });
    await flow.generateLocalAudio(inputs());
    readiness = async () => ({ ok: false });
    await flow.generateLocalAudio(inputs());
    expect(errors.filter(Boolean)).toEqual(['Modelo (Leve) nao encontrado no cliente.', MESSAGES.modelUnavailable]);
    expect(setupOpened).toBe(1);
    expect(backend.requests).toEqual([]);
    expect(state()).toMatchObject({ isPreparing: false, narrationMessage: null });
    expect(controller.current).toBeNull();
  });

  test('a narration counts its segments; the next result deletes it, and a replaced temporary file goes only when no narration was shown', async () => {
    plan(
      '/generate/preset',
      { body: { file: '/outputs/temp_1.wav' } },
      { body: { file: '/outputs/voz_salva.wav' } },
      { body: narrationReply('sessão 1', '/outputs/temp_n1.wav', [segment(0, '/outputs/temp_a.wav')]) },
      { body: { ...narrationReply('s2', '/outputs/temp_n2.wav'), file: '/outputs/other.wav' } },
      { body: { file: '/outputs/temp_3.wav' } },
    );
    await flow.generateLocalAudio(inputs());
    await flow.generateLocalAudio(inputs());
    await flow.generateLocalAudio(inputs());
    expect(state().narrationMessage).toBe('1 trecho pronto para revisão.');
    await flow.generateLocalAudio(inputs());
    expect(state()).toMatchObject({
      narrationMessage: '2 trechos prontos para revisão.',
      audioUrl: `/outputs/temp_n2.wav`,
    });
    await flow.generateLocalAudio(inputs());
    expect(state()).toMatchObject({ narrationSession: null, audioUrl: `/outputs/temp_3.wav` });
    await vi.waitFor(() => expect(backend.requests.filter((request) => request.method === 'DELETE')).toHaveLength(3), {
      timeout: 5000,
    });
    expect(backend.requests.filter((request) => request.method === 'DELETE').map((request) => request.path)).toEqual([
      '/outputs/temp_1.wav',
      '/generate/narration/sess%C3%A3o%201',
      '/generate/narration/s2',
    ]);
  });
});

describe('stopping', () => {
  test('during the readiness check: the cancellation is posted, no generation is sent, the previous audio stays', async () => {
    plan('/generate/preset', { body: { file: '/outputs/temp_1.wav' } });
    await flow.generateLocalAudio(inputs());
    const check = held<ModelReadiness>();
    readiness = () => check.promise;
    const running = flow.generateLocalAudio(inputs());
    expect(state()).toMatchObject({ isPreparing: true, isGenerating: false });
    const id = controller.current!.id;
    flow.cancelActiveGeneration();
    expect(state()).toMatchObject({ isCancelling: true, narrationMessage: MESSAGES.cancelRequested });
    check.settle({ ok: true });
    await running;
    await vi.waitFor(() => expect(sent(`/generate/cancel/${id}`)).toHaveLength(1), { timeout: 5000 });
    expect(sent('/generate/preset')).toHaveLength(1);
    expect(state()).toMatchObject({
      narrationMessage: MESSAGES.cancelledBeforeRequest,
      audioUrl: `/outputs/temp_1.wav`,
      isCancelling: false,
      isPreparing: false,
    });
  });

  test.each([
    {
      name: 'the backend still completes',
      answer: { body: { file: '/outputs/temp_2.wav' } },
      audio: 'temp_2.wav',
      message: MESSAGES.completedBeforeCancel,
      error: null,
    },
    {
      name: 'the backend stops',
      answer: { status: 409, body: { detail: 'Geração cancelada.' } },
      audio: 'temp_1.wav',
      message: MESSAGES.interrupted,
      error: 'Geração cancelada.',
    },
  ])('during the request, when $name', async ({ answer, audio, message, error }) => {
    const reply = held<Answer>();
    plan('/generate/preset', { body: { file: '/outputs/temp_1.wav' } }, () => reply.promise);
    await flow.generateLocalAudio(inputs());
    const running = flow.generateLocalAudio(inputs());
    await vi.waitFor(() => expect(sent('/generate/preset')).toHaveLength(2), { timeout: 5000 });
    expect(state()).toMatchObject({ isPreparing: true, isGenerating: true });
    flow.cancelActiveGeneration();
    await vi.waitFor(
      () => expect(backend.requests.some((request) => request.path.startsWith('/generate/cancel/'))).toBe(true),
      { timeout: 5000 },
    );
    reply.settle(answer);
    await running;
    expect(state()).toMatchObject({ audioUrl: `/outputs/${audio}`, narrationMessage: message, isCancelling: false });
    expect(lastError()).toBe(error);
  });

  test('"Parar" with nothing running does nothing; a page that goes away shows nothing', async () => {
    flow.cancelActiveGeneration();
    expect(state().narrationMessage).toBeNull();
    const reply = held<Answer>();
    plan('/generate/preset', () => reply.promise);
    const running = flow.generateLocalAudio(inputs());
    await vi.waitFor(() => expect(sent('/generate/preset')).toHaveLength(1), { timeout: 5000 });
    controller.abandon();
    await running;
    reply.settle({ body: { file: '/outputs/temp_9.wav' } });
    expect(errors.filter(Boolean)).toEqual([]);
    expect(state()).toMatchObject({ audioUrl: null, narrationMessage: null });
  });
});

describe('segment recreation', () => {
  const SESSION = 'narr/1';
  const reply = narrationReply(SESSION, '/outputs/temp_n1.wav');
  const recreated = narrationReply(SESSION, '/outputs/temp_n2.wav', [
    segment(0, '/outputs/temp_s1.wav'),
    segment(1, '/outputs/temp_s3.wav', 'Frase nova.'),
  ]);
  const segmentPath = `/generate/narration/${encodeURIComponent(SESSION)}/segments/1`;
  const narrationPath = `/generate/narration/${encodeURIComponent(SESSION)}`;

  beforeEach(async () => {
    plan('/generate/preset', { body: reply });
    await flow.generateLocalAudio(inputs());
  });

  test('posts only the trimmed text with the generation header, and takes the reassembled narration', async () => {
    plan(segmentPath, { body: recreated });
    const running = flow.recreateNarrationSegment(1, '  Frase nova.  ', 'tts');
    expect(state()).toMatchObject({
      regeneratingSegmentIndex: 1,
      narrationMessage: 'Recriando o trecho 2. Os demais serão preservados.',
    });
    await running;
    const [request] = sent(segmentPath);
    expect(request.body.toString()).toBe('{"text":"Frase nova."}');
    expect(request.headers['content-type']).toBe('application/json');
    expect(request.headers['x-morvane-generation-id']).toBeTruthy();
    expect(request.headers['x-morvane-narration-segments']).toBeUndefined();
    expect(state()).toMatchObject({
      audioUrl: `/outputs/temp_n2.wav`,
      narrationMessage: 'Trecho 2 atualizado. A narração completa foi remontada.',
      regeneratingSegmentIndex: null,
    });
    expect(state().narrationSession?.segments[1]).toMatchObject({ text: 'Frase nova.', file: '/outputs/temp_s3.wav' });
    expect(timers.getLabel('tts')).toBe('Último tempo: 1.00s');
    // The same session deletes nothing.
    expect(backend.requests.filter((request) => request.method === 'DELETE')).toEqual([]);
  });

  test('a blank text is refused before anything is sent', async () => {
    await flow.recreateNarrationSegment(1, '  ', 'tts');
    expect(state().narrationMessage).toBe(MESSAGES.blankSegment);
    expect(sent(segmentPath)).toEqual([]);
  });

  test.each([
    {
      name: 'a 500 whose body is not JSON, and the narration is unchanged',
      answer: { status: 500, raw: '<html>' },
      recovery: { body: reply },
      message: 'Não foi possível recriar este trecho. O trecho e o áudio anterior foram preservados.',
      audio: 'temp_n1.wav',
      recorded: false,
    },
    {
      name: 'a dropped answer after the backend applied the change',
      answer: { drop: true },
      recovery: { body: recreated },
      message: 'A recriação foi concluída. Recuperamos a narração atualizada após uma falha na resposta.',
      audio: 'temp_n2.wav',
      recorded: true,
    },
    {
      name: 'an answer without a narration',
      answer: { body: { file: '/outputs/temp_x.wav' } },
      recovery: { body: reply },
      message:
        'O backend não retornou os trechos atualizados. Gere a narração novamente. O trecho e o áudio anterior foram preservados.',
      audio: 'temp_n1.wav',
      recorded: false,
    },
    {
      name: 'a dropped answer whose recovery finds the narration unchanged',
      answer: { drop: true },
      recovery: { body: reply },
      message:
        'A conexão com o backend local foi interrompida durante a recriação do trecho. O trecho e o áudio anterior foram preservados.',
      audio: 'temp_n1.wav',
      recorded: false,
    },
    {
      name: 'a failure whose recovery fails too',
      answer: { status: 400, body: { detail: 'Trecho inválido.' } },
      recovery: { status: 500, body: {} },
      message:
        'Trecho inválido. Não foi possível confirmar o resultado. Aguarde a conexão com o motor local antes de tentar novamente.',
      audio: 'temp_n1.wav',
      recorded: false,
    },
  ])('$name', async ({ answer, recovery, message, audio, recorded }) => {
    const before = timers.getLabel('tts');
    plan(segmentPath, answer);
    plan(narrationPath, recovery);
    await flow.recreateNarrationSegment(1, 'Frase nova.', 'tts');
    expect(sent(narrationPath)).toHaveLength(1);
    expect(state()).toMatchObject({
      narrationMessage: message,
      audioUrl: `/outputs/${audio}`,
      regeneratingSegmentIndex: null,
    });
    expect(errors.at(-1)).toBeNull();
    expect(timers.getLabel('tts') !== before).toBe(recorded);
  });

  test('"Parar" works on a recreation as on a generation', async () => {
    const answer = held<Answer>();
    plan(segmentPath, () => answer.promise);
    const running = flow.recreateNarrationSegment(1, 'Frase nova.', 'tts');
    await vi.waitFor(() => expect(sent(segmentPath)).toHaveLength(1), { timeout: 5000 });
    flow.cancelActiveGeneration();
    expect(state()).toMatchObject({ isCancelling: true, narrationMessage: MESSAGES.cancelRequested });
    answer.settle({ body: recreated });
    await running;
    expect(state()).toMatchObject({ narrationMessage: MESSAGES.recreatedBeforeCancel, isCancelling: false });
  });

  test('the clearing of local data empties the slot and gives what the backend holds', () => {
    expect(flow.releaseLocalData()).toEqual({ narrationSessionId: SESSION, outputs: [`/outputs/temp_n1.wav`] });
    expect(state()).toMatchObject({ audioUrl: null, narrationSession: null, narrationMessage: null });
    expect(flow.releaseLocalData()).toEqual({ narrationSessionId: null, outputs: [] });
  });
});
