// @vitest-environment node
// The voice-design flow against a backend of the test on a real loopback
// socket: what is sent, what the mode shows for each way a creation or save
// ends, and that a replaced run leaves the newer one alone.
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';

import { createBackendClient } from '../../lib/backendClient';
import type { UserPreset } from '../../lib/backendRecords';
import { audioChunkValues, type GenerationSettings } from '../generationSettings';
import type { ModelReadiness } from '../../models/modelReadiness';
import type { Answer, ArrivedRequest, LoopbackBackend } from '../../testing/loopbackBackend';
import { gate, startPlannedBackend, type PlannedBackend } from '../../testing/plannedBackend';
import { DEFAULT_PHRASE_TEMPLATE } from './designPhrase';
import { createGenerationTimers } from '../generationTimers';
import { MESSAGES, VoiceDesign, type VoiceDesignChoice } from './voiceDesign';

const SETTINGS: GenerationSettings = {
  speed: 1.7,
  num_step: 24,
  guidance_scale: 2.5,
  ...audioChunkValues('f16_native'),
  pitch_shift: 3,
  model_profile: 'f16_native',
  lang: 'english',
  ggml_backend: 'CUDA0',
};

const PORTUGUESE = { value: 'portuguese', label: 'Português (pt)', name: 'portuguese', code: 'pt' };
const choice = (change: Partial<VoiceDesignChoice> = {}): VoiceDesignChoice => ({
  language: 'portuguese',
  languageOption: PORTUGUESE,
  modelProfile: 'f16_native',
  settings: SETTINGS,
  ...change,
});

let plan: PlannedBackend['plan'];
let backend: LoopbackBackend;
let readiness: () => Promise<ModelReadiness>;
let audioWait: (url: string) => Promise<void>;
let shellCalls: string[];
let setupOpened: number;
let flow: VoiceDesign;
let timers: ReturnType<typeof createGenerationTimers>;

const generated = (name: string) => ({ body: { file: `/outputs/${name}`, duration_seconds: 2 } });
const requestsTo = (path: string) => backend.requests.filter((request) => request.path === path);
const bodyOf = (request: ArrivedRequest) => JSON.parse(request.body.toString()) as Record<string, unknown>;

beforeEach(async () => {
  (globalThis as { window?: unknown }).window = globalThis;
  ({ backend, plan } = await startPlannedBackend());
  readiness = async () => ({ ok: true });
  audioWait = async () => {};
  shellCalls = [];
  setupOpened = 0;
  vi.useFakeTimers({ toFake: ['setInterval', 'clearInterval'] });
  let clock = 0;
  timers = createGenerationTimers(['tts', 'clone', 'design', 'voiceDesign'], () => (clock += 1000));
  flow = new VoiceDesign({
    client: createBackendClient([]),
    timers,
    checkModelReadiness: () => readiness(),
    openModelSetup: () => setupOpened++,
    selectUserVoice: (name) => shellCalls.push(`voice ${name}`),
    reloadUserPresets: async () => {
      shellCalls.push('reload');
    },
    showVoiceDesignMode: () => shellCalls.push('mode'),
    setLanguage: (language) => shellCalls.push(`language ${language}`),
    selectModelProfile: (profile) => shellCalls.push(`profile ${profile}`),
    defaultLanguage: () => 'english',
    waitForAudio: (url) => audioWait(url),
  });
});

afterEach(async () => {
  flow.dispose();
  timers.dispose();
  vi.useRealTimers();
  await backend.close();
});

const named = (name = 'Aurora') => flow.setName(name);

describe('creating a voice', () => {
  test('speaks the phrase with the instruction, at speed 1 and no pitch shift, and keeps the audio', async () => {
    named('  Aurora ');
    flow.setVoiceDesignAttribute('texture', 'deep');
    plan('/generate/design', generated('temp_1.wav'));
    await flow.createDesignedVoice(choice());

    const [request] = requestsTo('/generate/design');
    expect(request.headers['content-type']).toBe('application/json');
    expect(request.headers['x-morvane-generation-id']).toMatch(/\S/);
    expect(Object.entries(bodyOf(request))).toEqual([
      ['text', 'Olá! Sou Aurora. Será um prazer narrar seus vídeos e criativos.'],
      ['instruct', 'female, middle-aged, low pitch'],
      ['model_profile', 'f16_native'],
      ['ggml_backend', 'CUDA0'],
      ['lang', 'portuguese'],
      ['speed', 1],
      ['num_step', 24],
      ['audio_chunk_duration', 15],
      ['audio_chunk_threshold', 30],
      ['pitch_shift', 0],
      ['guidance_scale', 2.5],
    ]);
    expect(flow.getState()).toMatchObject({
      audioUrl: `/outputs/temp_1.wav`,
      saveMessage: MESSAGES.ready,
      error: null,
      isPreparing: false,
      isGenerating: false,
    });
    expect(timers.getLabel('voiceDesign')).toBe('Último tempo: 1.00s');
  });

  test('an English language asks for an American accent', async () => {
    named();
    plan('/generate/design', generated('temp_1.wav'));
    await flow.createDesignedVoice(
      choice({ language: 'english', languageOption: { label: 'Inglês (en)', name: 'english', code: 'en' } }),
    );
    expect(bodyOf(requestsTo('/generate/design')[0]).instruct).toBe(
      'female, middle-aged, moderate pitch, american accent',
    );
  });

  test('is refused without a name', async () => {
    named('   ');
    await flow.createDesignedVoice(choice());
    expect(flow.getState().error).toBe(MESSAGES.noName);
    expect(backend.requests).toEqual([]);
  });

  test.each([
    ['a refusal with its detail', { status: 422, body: { detail: 'Instrucao invalida.' } }, 'Instrucao invalida.'],
    ['a refusal without a detail', { status: 500, body: {} }, MESSAGES.failed],
    ['a refusal that is not JSON', { status: 502, raw: '<html>Bad Gateway</html>' }, MESSAGES.failed],
    ['an answer without a file', { body: { ok: true } }, 'O backend não retornou o arquivo de áudio gerado.'],
    ['an answer that is not JSON', { raw: 'ok' }, 'O backend não retornou o arquivo de áudio gerado.'],
    ['a dropped connection', { drop: true }, MESSAGES.connectionLost],
  ])('ends in an error after %s, leaving no base audio', async (_, answer, error) => {
    named();
    plan('/generate/design', generated('temp_1.wav'), answer);
    await flow.createDesignedVoice(choice());
    await flow.createDesignedVoice(choice());
    expect(flow.getState()).toMatchObject({ error, audioUrl: null, isPreparing: false, isGenerating: false });
    expect(timers.getLabel('voiceDesign')).toBe('Último tempo: 1.00s');
  });

  test.each([
    [
      'with its message',
      { ok: false, message: 'Modelo (Leve) nao encontrado no cliente.', shouldOpenModelSetup: true },
      'Modelo (Leve) nao encontrado no cliente.',
      1,
    ],
    ['without one', { ok: false }, MESSAGES.modelUnavailable, 0],
  ])('a model that is not ready is reported %s', async (_, answer, error, opened) => {
    named();
    readiness = async () => answer;
    await flow.createDesignedVoice(choice());
    expect(flow.getState()).toMatchObject({ error, isPreparing: false, isGenerating: false });
    expect(setupOpened).toBe(opened);
    expect(requestsTo('/generate/design')).toEqual([]);
  });

  test('a new creation deletes the temporary audio of the one before', async () => {
    named();
    plan('/generate/design', generated('temp_1.wav'), generated('temp_2.wav'));
    await flow.createDesignedVoice(choice());
    await flow.createDesignedVoice(choice());
    await vi.waitFor(
      () => expect(backend.requests.map((r) => `${r.method} ${r.path}`)).toContain('DELETE /outputs/temp_1.wav'),
      { timeout: 10_000 },
    );
    expect(flow.getState().audioUrl).toBe(`/outputs/temp_2.wav`);
  });
});

describe('stopping a creation', () => {
  test('in flight: the backend is asked to stop it, and the mode says it was cancelled', async () => {
    named();
    const arrived = gate<void>();
    plan('/generate/design', () => {
      arrived.open();
      return new Promise<Answer>(() => {});
    });
    const creation = flow.createDesignedVoice(choice());
    await arrived.promise;
    expect(flow.getState()).toMatchObject({ isPreparing: true, isGenerating: true });
    flow.cancelDesignedVoice();
    expect(flow.getState()).toMatchObject({ isPreparing: false, isGenerating: false });
    await creation;
    const id = requestsTo('/generate/design')[0].headers['x-morvane-generation-id'];
    await vi.waitFor(() => expect(backend.paths()).toContain(`/generate/cancel/${id}`), { timeout: 10_000 });
    expect(flow.getState()).toMatchObject({ error: MESSAGES.cancelled, audioUrl: null });
    expect(timers.getLabel('voiceDesign')).toBe('Último tempo: —');
  });

  test('during the model check, then started again: the first run’s late end leaves the second one busy', async () => {
    named();
    const firstCheck = gate<ModelReadiness>();
    const secondCheck = gate<ModelReadiness>();
    const checks = [firstCheck, secondCheck];
    readiness = () => checks.shift()!.promise;
    const first = flow.createDesignedVoice(choice());
    flow.cancelDesignedVoice();
    expect(flow.getState().isPreparing).toBe(false);
    const second = flow.createDesignedVoice(choice());
    expect(flow.getState().isPreparing).toBe(true);

    firstCheck.open({ ok: true });
    await first;
    expect(flow.getState()).toMatchObject({ isPreparing: true, error: null });
    expect(requestsTo('/generate/design')).toEqual([]);

    plan('/generate/design', generated('temp_9.wav'));
    secondCheck.open({ ok: true });
    await second;
    expect(flow.getState()).toMatchObject({ isPreparing: false, audioUrl: `/outputs/temp_9.wav` });
    expect(requestsTo('/generate/design')).toHaveLength(1);
  });

  test('during the audio wait: the run ends without a message and without the audio', async () => {
    named();
    const waiting = gate<void>();
    const ready = gate<void>();
    audioWait = () => {
      waiting.open();
      return ready.promise;
    };
    plan('/generate/design', generated('temp_1.wav'));
    const creation = flow.createDesignedVoice(choice());
    await waiting.promise;
    flow.cancelDesignedVoice();
    ready.open();
    await creation;
    expect(flow.getState()).toMatchObject({ error: null, audioUrl: null, saveMessage: null, isGenerating: false });
  });
});

describe('saving the designed voice', () => {
  const created = async (name = 'Aurora') => {
    named(name);
    plan('/generate/design', generated('temp_7.wav'));
    await flow.createDesignedVoice(choice());
    shellCalls = [];
  };

  test('sends the design with its phrase and audio, selects the voice and reloads the voices', async () => {
    await created(' Aurora ');
    flow.setVoiceDesignAttribute('tone', 'calm');
    plan('/presets/voice-design', { body: { ok: true } });
    await flow.saveDesignedVoice(choice());

    const [request] = requestsTo('/presets/voice-design');
    expect(request.headers['content-type']).toBe('application/json');
    const phrase = 'Olá! Sou Aurora. Será um prazer narrar seus vídeos e criativos.';
    expect(Object.entries(bodyOf(request))).toEqual([
      ['name', 'Aurora'],
      ['description', 'Voice design · Feminina · Calma · Natural · Português (pt)'],
      ['generated_file', 'outputs/temp_7.wav'],
      ['ref_text', phrase],
      ['language', 'portuguese'],
      ['language_label', 'Português (pt)'],
      ['language_code', 'pt'],
      ['instruct', 'female, middle-aged, moderate pitch'],
      [
        'attributes',
        { gender: 'feminine', age: 'adult', tone: 'calm', energy: 'balanced', texture: 'clean', delivery: 'natural' },
      ],
      ['model_profile', 'f16_native'],
      ['base_text', phrase],
      ['phrase_template', DEFAULT_PHRASE_TEMPLATE],
      ['phrase_source', 'manual_top20'],
    ]);
    expect(flow.getState()).toMatchObject({ saveMessage: 'Template "Aurora" salvo em Minhas Vozes.', isSaving: false });
    expect(shellCalls).toEqual(['voice Aurora', 'reload']);
  });

  test.each([
    [
      'a refusal with its detail',
      { status: 409, body: { detail: 'Ja existe uma voz com este nome.' } },
      'Falha ao salvar: Ja existe uma voz com este nome.',
    ],
    ['a refusal without a detail', { status: 500, body: {} }, 'Falha ao salvar: erro desconhecido'],
    ['a refusal that is not JSON', { status: 500, raw: 'Internal Server Error' }, 'Falha ao salvar: erro desconhecido'],
  ])('%s keeps every field', async (_, answer, message) => {
    await created();
    const before = flow.getState();
    plan('/presets/voice-design', answer);
    await flow.saveDesignedVoice(choice());
    expect(flow.getState()).toEqual({ ...before, saveMessage: message });
    expect(shellCalls).toEqual([]);
  });

  test('is refused before a voice was created', async () => {
    await flow.saveDesignedVoice(choice());
    expect(flow.getState().saveMessage).toBe(MESSAGES.createFirst);
    expect(backend.requests).toEqual([]);
  });
});

describe('reopening a saved design', () => {
  const design = (change: Partial<NonNullable<UserPreset['voice_design']>> = {}): UserPreset => ({
    name: 'Locutora',
    description: '',
    preview_file: 'Locutora-MV.wav',
    source: 'voice_design',
    voice_design: {
      language: 'french',
      language_label: 'Francês (fr)',
      language_code: 'fr',
      attributes: { gender: 'masculine', tone: 'bright' },
      phrase_template: 'Bonjour, je suis {voice_name}.',
      phrase_source: 'auto_translated',
      model_profile: 'f16_native',
      ...change,
    },
  });

  test('fills the mode from the design and selects the voice and its profile', () => {
    flow.reopenVoiceDesignPreset(design());
    expect(flow.getState()).toMatchObject({
      name: 'Locutora',
      attributes: {
        gender: 'masculine',
        age: 'adult',
        tone: 'bright',
        energy: 'balanced',
        texture: 'clean',
        delivery: 'natural',
      },
      phraseTemplate: 'Bonjour, je suis {voice_name}.',
      phraseSource: 'auto_translated',
      languageCode: 'fr',
      audioUrl: `/user-voice-previews/Locutora-MV.wav`,
      saveMessage: 'Template "Locutora" reaberto.',
      error: null,
    });
    expect(shellCalls).toEqual(['mode', 'language french', 'voice Locutora', 'profile f16_native']);
  });

  test('a design without its own values takes the defaults, and an unknown profile is not selected', () => {
    flow.reopenVoiceDesignPreset({
      ...design({
        language: '',
        phrase_template: '',
        phrase_source: '',
        language_code: '',
        model_profile: 'q4_custom',
        attributes: {},
      }),
      preview_file: null,
    });
    expect(flow.getState()).toMatchObject({
      phraseTemplate: DEFAULT_PHRASE_TEMPLATE,
      phraseSource: 'manual_top20',
      languageCode: '',
      audioUrl: null,
    });
    expect(shellCalls).toEqual(['mode', 'language english', 'voice Locutora']);
  });

  test('a voice that is not a design is ignored', () => {
    flow.reopenVoiceDesignPreset({ ...design(), voice_design: null });
    expect(flow.getState().name).toBe('');
    expect(shellCalls).toEqual([]);
  });

  test('saving right after reopening sends the preview as the generated file', async () => {
    flow.reopenVoiceDesignPreset(design({ model_profile: 'q8_native' }));
    plan('/presets/voice-design', { body: { ok: true } });
    await flow.saveDesignedVoice(
      choice({ language: 'french', languageOption: { label: 'Francês (fr)', name: 'french', code: 'fr' } }),
    );
    expect(bodyOf(requestsTo('/presets/voice-design')[0])).toMatchObject({
      generated_file: 'user-voice-previews/Locutora-MV.wav',
      ref_text: 'Bonjour, je suis Locutora.',
      phrase_template: 'Bonjour, je suis {voice_name}.',
      description: 'Voice design · Masculina · Brilhante · Natural · Francês (fr)',
    });
  });
});

describe('the phrase template of the language', () => {
  test('a newer language aborts the older request, whose late reply never lands', async () => {
    const french = gate<Answer>();
    plan('/zuduvozoz/design-phrase-template', () => french.promise, {
      body: { template: 'Hola, soy {voice_name}.', source: 'manual_top20', lang_code: 'es' },
    });
    const older = flow.loadDesignPhraseTemplate('french');
    await vi.waitFor(() => expect(backend.requests).toHaveLength(1), { timeout: 10_000 });
    await flow.loadDesignPhraseTemplate('spanish');
    french.open({ body: { template: 'Bonjour {voice_name}', source: 'manual_top20', lang_code: 'fr' } });
    await older;
    expect(flow.getState()).toMatchObject({ phraseTemplate: 'Hola, soy {voice_name}.', languageCode: 'es' });
    expect(backend.requests.map((request) => request.query.lang)).toEqual(['french', 'spanish']);
  });

  test('a failed load keeps the phrase there was and logs a warning', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    plan(
      '/zuduvozoz/design-phrase-template',
      { body: { template: 'Hallo {voice_name}', source: 'auto_translated', lang_code: 'de' } },
      { status: 500, body: { detail: 'x' } },
    );
    await flow.loadDesignPhraseTemplate('german');
    await flow.loadDesignPhraseTemplate('dutch');
    expect(flow.getState()).toMatchObject({
      phraseTemplate: 'Hallo {voice_name}',
      phraseSource: 'auto_translated',
      languageCode: 'de',
    });
    expect(warn).toHaveBeenCalledWith(
      '[Morvane] Falha ao carregar template de phrase para voice design:',
      new Error('HTTP 500'),
    );
    warn.mockRestore();
  });

  test('a language whose template is in place is not asked again; one whose load failed is', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    plan(
      '/zuduvozoz/design-phrase-template',
      { status: 503, body: {} },
      { body: { template: 'Oi, {voice_name}.', source: 'manual_top20', lang_code: 'pt' } },
    );
    await flow.ensureDesignPhraseTemplate('portuguese');
    expect(flow.getState().phraseTemplate).toBe(DEFAULT_PHRASE_TEMPLATE);
    await flow.ensureDesignPhraseTemplate('portuguese');
    await flow.ensureDesignPhraseTemplate('portuguese');
    expect(requestsTo('/zuduvozoz/design-phrase-template').map((request) => request.query)).toEqual([
      { lang: 'portuguese' },
      { lang: 'portuguese' },
    ]);
    expect(flow.getState().phraseTemplate).toBe('Oi, {voice_name}.');
    warn.mockRestore();
  });

  test('an empty language asks for nothing', async () => {
    await flow.loadDesignPhraseTemplate('');
    expect(backend.requests).toEqual([]);
  });

  test('a reopened design’s phrase is not replaced by a template still on its way', async () => {
    const late = gate<Answer>();
    plan('/zuduvozoz/design-phrase-template', () => late.promise);
    const load = flow.loadDesignPhraseTemplate('portuguese');
    await vi.waitFor(() => expect(backend.requests).toHaveLength(1), { timeout: 10_000 });
    flow.reopenVoiceDesignPreset({
      name: 'Lia',
      description: '',
      preview_file: null,
      source: 'voice_design',
      voice_design: {
        language: 'portuguese',
        language_label: '',
        language_code: 'pt',
        attributes: {},
        phrase_template: 'Oi, {voice_name} aqui.',
        phrase_source: 'manual_top20',
        model_profile: '',
      },
    });
    late.open({ body: { template: 'Outra {voice_name}', source: 'manual_top20', lang_code: 'pt' } });
    await load;
    expect(flow.getState().phraseTemplate).toBe('Oi, {voice_name} aqui.');
  });
});

test('clearing the local data lets the base audio go', async () => {
  named();
  plan('/generate/design', generated('temp_3.wav'));
  await flow.createDesignedVoice(choice());
  expect(flow.releaseLocalData()).toEqual({ narrationSessionId: null, outputs: [`/outputs/temp_3.wav`] });
  expect(flow.getState().audioUrl).toBeNull();
  expect(flow.releaseLocalData().outputs).toEqual([]);
});
