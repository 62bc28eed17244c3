// @vitest-environment node
// The clone-saving flow against a backend of the test on a real loopback
// socket: the test of a cloned voice, its stop, and the saving of the
// template, with what the mode shows for each way they end.
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';

import { createBackendClient } from '../../lib/backendClient';
import { audioChunkValues, type GenerationSettings } from '../generationSettings';
import type { ModelReadiness } from '../../models/modelReadiness';
import type { Answer, ArrivedRequest, LoopbackBackend } from '../../testing/loopbackBackend';
import { gate, startPlannedBackend, type PlannedBackend } from '../../testing/plannedBackend';
import { CloneSaving, MESSAGES } from './cloneSaving';
import { createGenerationTimers } from '../generationTimers';

const SETTINGS: GenerationSettings = {
  speed: 1.25,
  num_step: 16,
  guidance_scale: 2,
  ...audioChunkValues('q8_native'),
  pitch_shift: 1,
  model_profile: 'q8_native',
  lang: 'portuguese',
  ggml_backend: '',
};
const SETTINGS_FIELDS = [
  ['speed', '1.25'],
  ['num_step', '16'],
  ['guidance_scale', '2'],
  ['audio_chunk_duration', '12'],
  ['audio_chunk_threshold', '18'],
  ['pitch_shift', '1'],
  ['model_profile', 'q8_native'],
  ['lang', 'portuguese'],
];

const reference = () => new File([new Uint8Array(44)], 'minha-voz.wav', { type: 'audio/wav' });

let plan: PlannedBackend['plan'];
let backend: LoopbackBackend;
let readiness: () => Promise<ModelReadiness>;
let setupOpened: number;
let noticesCleared: number;
let reloads: number;
let flow: CloneSaving;
let timers: ReturnType<typeof createGenerationTimers>;

const requestsTo = (path: string) => backend.requests.filter((request) => request.path === path);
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
const tested = (name: string) => ({ body: { file: `/outputs/${name}`, duration_seconds: 1.5 } });

beforeEach(async () => {
  (globalThis as { window?: unknown }).window = globalThis;
  ({ backend, plan } = await startPlannedBackend());
  readiness = async () => ({ ok: true });
  setupOpened = 0;
  noticesCleared = 0;
  reloads = 0;
  vi.useFakeTimers({ toFake: ['setInterval', 'clearInterval'] });
  let clock = 0;
  timers = createGenerationTimers(['tts', 'clone', 'design', 'voiceDesign'], () => (clock += 500));
  flow = new CloneSaving({
    client: createBackendClient([]),
    timers,
    checkModelReadiness: () => readiness(),
    openModelSetup: () => setupOpened++,
    clearTranscriptionNotice: () => noticesCleared++,
    reloadUserPresets: async () => {
      reloads++;
    },
    waitForAudio: async () => {},
  });
});

afterEach(async () => {
  flow.dispose();
  timers.dispose();
  vi.useRealTimers();
  await backend.close();
});

const ready = (testText = '  Um teste, com espaços.') => {
  flow.setTemplateReference(reference());
  flow.setReferenceText('  Olá, esta é a minha voz.  ');
  flow.setTestText(testText);
};

describe('the reference', () => {
  test('a new file keeps the transcript, removing it empties the transcript; both clear the transcription’s notices', () => {
    ready();
    expect(flow.getState().referenceText).toBe('  Olá, esta é a minha voz.  ');
    flow.setTemplateReference(null);
    expect(flow.getState()).toMatchObject({ referenceAudio: null, referenceText: '' });
    expect(noticesCleared).toBe(2);
  });
});

describe('testing the cloned voice', () => {
  test('sends the text as typed, the reference, its trimmed transcript and the settings, without the narration header', async () => {
    ready();
    plan('/generate/clone', tested('temp_1.wav'));
    await flow.testClonedVoice(SETTINGS);

    const [request] = requestsTo('/generate/clone');
    expect(await formOf(request)).toEqual([
      ['text', '  Um teste, com espaços.'],
      ['ref_audio', 'file:minha-voz.wav:44'],
      ['ref_text', 'Olá, esta é a minha voz.'],
      ...SETTINGS_FIELDS,
    ]);
    expect(request.headers['x-morvane-generation-id']).toMatch(/\S/);
    expect(request.headers['x-morvane-narration-segments']).toBeUndefined();
    expect(flow.getState()).toMatchObject({
      testAudioUrl: `/outputs/temp_1.wav`,
      testError: null,
      isPreparingTest: false,
      isTesting: false,
    });
    expect(timers.getLabel('design')).toBe('Último tempo: 0.50s');
  });

  test('an empty transcript sends no transcript field', async () => {
    ready();
    flow.setReferenceText('   ');
    plan('/generate/clone', tested('temp_1.wav'));
    await flow.testClonedVoice(SETTINGS);
    expect((await formOf(requestsTo('/generate/clone')[0])).map(([name]) => name)).not.toContain('ref_text');
  });

  test.each([
    ['without a reference', () => flow.setTestText('Oi'), MESSAGES.testWithoutReference],
    ['with a text of blanks', () => ready(' \n '), MESSAGES.blankTestText],
  ])('is refused %s', async (_, prepare, error) => {
    prepare();
    await flow.testClonedVoice(SETTINGS);
    expect(flow.getState().testError).toBe(error);
    expect(backend.requests).toEqual([]);
  });

  test.each([
    ['a refusal with its detail', { status: 400, body: { detail: 'ref_audio invalido' } }, 'ref_audio invalido'],
    ['a refusal that is not JSON', { status: 500, raw: '<html>' }, MESSAGES.testFailed],
    ['an answer without a file', { body: {} }, 'O backend não retornou o arquivo de áudio gerado.'],
    ['a dropped connection', { drop: true }, MESSAGES.testConnectionLost],
  ])('%s leaves no test audio', async (_, answer, error) => {
    ready();
    plan('/generate/clone', tested('temp_1.wav'), answer);
    await flow.testClonedVoice(SETTINGS);
    await flow.testClonedVoice(SETTINGS);
    expect(flow.getState()).toMatchObject({
      testError: error,
      testAudioUrl: null,
      isTesting: false,
      isPreparingTest: false,
    });
  });

  test.each([
    [
      'with its message',
      { ok: false, message: 'Modelo de voz ainda esta carregando. Tente novamente em alguns segundos.' },
      'Modelo de voz ainda esta carregando. Tente novamente em alguns segundos.',
      0,
    ],
    ['without one, opening the model setup', { ok: false, shouldOpenModelSetup: true }, MESSAGES.modelUnavailable, 1],
  ])('a model that is not ready is reported %s', async (_, answer, error, opened) => {
    ready();
    readiness = async () => answer;
    await flow.testClonedVoice(SETTINGS);
    expect(flow.getState()).toMatchObject({ testError: error, isPreparingTest: false });
    expect(setupOpened).toBe(opened);
    expect(requestsTo('/generate/clone')).toEqual([]);
  });

  test('a second press while one runs is ignored', async () => {
    ready();
    const check = gate<ModelReadiness>();
    readiness = () => check.promise;
    const first = flow.testClonedVoice(SETTINGS);
    await flow.testClonedVoice(SETTINGS);
    plan('/generate/clone', tested('temp_1.wav'));
    check.open({ ok: true });
    await first;
    expect(requestsTo('/generate/clone')).toHaveLength(1);
  });

  test('the next test deletes the temporary audio of the one before, also after a save', async () => {
    ready();
    plan('/generate/clone', tested('temp_1.wav'), tested('temp_2.wav'));
    plan('/presets', { body: { ok: true } });
    await flow.testClonedVoice(SETTINGS);
    flow.setName('Voz');
    await flow.saveCloneTemplate();
    ready();
    await flow.testClonedVoice(SETTINGS);
    await vi.waitFor(
      () => expect(backend.requests.map((r) => `${r.method} ${r.path}`)).toContain('DELETE /outputs/temp_1.wav'),
      { timeout: 10_000 },
    );
    const order = backend.requests.map((r) => `${r.method} ${r.path}`);
    expect(order.indexOf('DELETE /outputs/temp_1.wav')).toBeLessThan(order.lastIndexOf('POST /generate/clone'));
  });
});

describe('stopping the test', () => {
  test('during the model check: the message shows at once and no generation is asked for', async () => {
    ready();
    const check = gate<ModelReadiness>();
    readiness = () => check.promise;
    const test = flow.testClonedVoice(SETTINGS);
    flow.cancelCloneTest();
    expect(flow.getState()).toMatchObject({
      testError: MESSAGES.testCancelled,
      isPreparingTest: false,
      isTesting: false,
    });
    check.open({ ok: true });
    await test;
    await vi.waitFor(
      () => expect(backend.paths().filter((path) => path.startsWith('/generate/cancel/'))).toHaveLength(1),
      { timeout: 10_000 },
    );
    expect(requestsTo('/generate/clone')).toEqual([]);
  });

  test('in flight: the backend is asked to stop it, and no time is recorded', async () => {
    ready();
    const arrived = gate<void>();
    plan('/generate/clone', () => {
      arrived.open();
      return new Promise<Answer>(() => {});
    });
    const test = flow.testClonedVoice(SETTINGS);
    await arrived.promise;
    flow.cancelCloneTest();
    await test;
    const id = requestsTo('/generate/clone')[0].headers['x-morvane-generation-id'];
    await vi.waitFor(() => expect(backend.paths()).toContain(`/generate/cancel/${id}`), { timeout: 10_000 });
    expect(flow.getState()).toMatchObject({ testError: MESSAGES.testCancelled, testAudioUrl: null, isTesting: false });
    expect(timers.getLabel('design')).toBe('Último tempo: —');
  });

  test('then started again: the stopped test’s late end leaves the new one’s flags, guard and timer alone', async () => {
    ready();
    const checks = [gate<ModelReadiness>(), gate<ModelReadiness>()];
    const [firstCheck, secondCheck] = checks;
    readiness = () => checks.shift()!.promise;
    const first = flow.testClonedVoice(SETTINGS);
    flow.cancelCloneTest();
    const second = flow.testClonedVoice(SETTINGS);
    firstCheck.open({ ok: true });
    await first;
    expect(flow.getState()).toMatchObject({ isPreparingTest: true, testError: MESSAGES.testCancelled });
    // the guard still holds the running test: a press asks for no check
    await flow.testClonedVoice(SETTINGS);
    expect(checks).toHaveLength(0);

    const arrived = gate<void>();
    const answer = gate<Answer>();
    plan('/generate/clone', () => {
      arrived.open();
      return answer.promise;
    });
    secondCheck.open({ ok: true });
    await arrived.promise;
    expect(timers.getLabel('design')).toMatch(/^Gerando/);
    answer.open(tested('temp_5.wav'));
    await second;
    expect(flow.getState()).toMatchObject({
      isPreparingTest: false,
      isTesting: false,
      testError: null,
      testAudioUrl: `/outputs/temp_5.wav`,
    });
    expect(timers.getLabel('design')).toBe('Último tempo: 0.50s');
  });
});

describe('saving the template', () => {
  test('after a test: the fields in order with the test audio as the preview; the mode empties and the voices reload', async () => {
    ready();
    plan('/generate/clone', tested('temp_3.wav'));
    await flow.testClonedVoice(SETTINGS);
    flow.setName('  Narradora Suave ');
    flow.setDescription('   ');
    plan('/presets', { body: { ok: true } });
    await flow.saveCloneTemplate();

    const [request] = requestsTo('/presets');
    expect(request.method).toBe('POST');
    expect(await formOf(request)).toEqual([
      ['name', 'Narradora Suave'],
      ['description', ''],
      ['ref_text', 'Olá, esta é a minha voz.'],
      ['ref_audio', 'file:minha-voz.wav:44'],
      ['preview_path', 'outputs/temp_3.wav'],
    ]);
    expect(flow.getState()).toMatchObject({
      saveMessage: '✅ Template "Narradora Suave" salvo!',
      name: '',
      description: '',
      referenceAudio: null,
      referenceText: '',
      testText: '',
      testAudioUrl: null,
      isSaving: false,
    });
    expect(reloads).toBe(1);
  });

  test('without a test: no preview is sent', async () => {
    ready();
    flow.setReferenceText('');
    flow.setName('Voz');
    flow.setDescription(' Calma ');
    plan('/presets', { body: { ok: true } });
    await flow.saveCloneTemplate();
    expect(await formOf(requestsTo('/presets')[0])).toEqual([
      ['name', 'Voz'],
      ['description', 'Calma'],
      ['ref_audio', 'file:minha-voz.wav:44'],
    ]);
  });

  test.each([
    ['without a name', () => ready(), MESSAGES.noName],
    ['with a name of blanks', () => (ready(), flow.setName('  ')), MESSAGES.noName],
    ['without a reference', () => flow.setName('Voz'), MESSAGES.saveWithoutReference],
  ])('is refused %s', async (_, prepare, message) => {
    prepare();
    await flow.saveCloneTemplate();
    expect(flow.getState().saveMessage).toBe(message);
    expect(backend.requests).toEqual([]);
  });

  test.each([
    ['a refusal with its detail', { status: 400, body: { detail: 'Nome muito longo.' } }, '❌ Nome muito longo.'],
    ['a refusal without a detail', { status: 500, body: {} }, '❌ erro desconhecido'],
    ['a refusal that is not JSON', { status: 502, raw: 'Bad Gateway' }, '❌ erro desconhecido'],
    [
      'a dropped connection',
      { drop: true },
      '❌ Nao foi possivel acessar o backend local. Aguarde ele ficar pronto e tente novamente.',
    ],
  ])('%s keeps every field', async (_, answer, message) => {
    ready();
    flow.setName('Voz');
    const before = flow.getState();
    plan('/presets', answer);
    await flow.saveCloneTemplate();
    expect(flow.getState()).toEqual({ ...before, saveMessage: message });
    expect(reloads).toBe(0);
  });
});

test('a failed download of the test audio shows in the test’s message', async () => {
  ready();
  plan('/generate/clone', tested('temp_4.wav'));
  plan('/download/wav', { status: 404, body: { detail: 'Arquivo nao encontrado.' } });
  await flow.testClonedVoice(SETTINGS);
  flow.downloadTestAudio('wav');
  await vi.waitFor(() => expect(flow.getState().testError).toBe('Falha no download WAV: HTTP 404'), {
    timeout: 10_000,
  });
  expect(requestsTo('/download/wav')[0].query).toEqual({ file: 'outputs/temp_4.wav' });
});

test('clearing the local data lets the reference and the test audio go', async () => {
  ready();
  plan('/generate/clone', tested('temp_6.wav'));
  await flow.testClonedVoice(SETTINGS);
  expect(flow.releaseLocalData()).toEqual({ narrationSessionId: null, outputs: [`/outputs/temp_6.wav`] });
  expect(flow.getState()).toMatchObject({
    referenceAudio: null,
    referenceText: '',
    testAudioUrl: null,
    testText: '  Um teste, com espaços.',
  });
});
