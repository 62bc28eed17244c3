// The local modes' lists against a backend of the test on a real loopback
// socket: what loads, what a failed or malformed answer leaves, and when a
// list is asked for again.
import { act, renderHook, waitFor } from '@testing-library/react';
import { useState } from 'react';
import { afterEach, describe, expect, test, vi } from 'vitest';

import type { AppMode } from '../../lib/appModes';
import type { LocalPreferences } from '../../lib/appPreferences';
import { createBackendClient } from '../../lib/backendClient';
import { GenerationController } from '../../lib/generationController';
import {
  byPath,
  startLoopbackBackend,
  type Answer,
  type ArrivedRequest,
  type LoopbackBackend,
} from '../../testing/loopbackBackend';
import { useTestShell } from '../../testing/InLocalShell';
import { matchGenerationPreset } from '../generationPresets';
import { builtInLanguages } from '../languages';
import { useLocalModes } from './useLocalModes';

let backend: LoopbackBackend | undefined;
afterEach(async () => {
  await backend?.close();
  backend = undefined;
  vi.restoreAllMocks();
});

type Table = Record<string, Answer | ((request: ArrivedRequest) => Answer)>;

const presets = [
  { name: 'Narrador', description: 'Clonada', preview_file: 'Narrador-MV.wav', source: 'clone' },
  {
    name: 'Voz Grave',
    description: 'Desenhada',
    preview_file: 'Voz Grave-MV.wav',
    source: 'voice_design',
    voice_design: { language: 'portuguese' },
  },
];
const languages = { languages: [{ value: 'chinese (cantonese)', name: 'chinese (cantonese)', code: 'yue' }] };
const good: Table = {
  '/voices': { body: { voices: ['Bruno', 'Ana Clara'] } },
  '/presets': { body: { presets } },
  '/zuduvozoz/languages': { body: languages },
  '/zuduvozoz/design-phrase-template': {
    body: { template: 'Olá! Sou {voice_name}. Seja bem-vindo.', source: 'manual_top20', lang_code: 'pt' },
  },
};

async function renderModes(table: Table, stored: Partial<LocalPreferences> = {}) {
  backend = await startLoopbackBackend(byPath(table));
  const client = createBackendClient([]);
  return renderHook(
    ({ online }: { online: boolean | null }) => {
      const shell = useTestShell({ preferences: stored, backendOnline: online });
      const [mode, setMode] = useState<AppMode>('tts');
      const [controller] = useState(() => new GenerationController());
      const local = useLocalModes({
        client,
        mode,
        shell,
        controller,
        referenceAudioHint: '',
        setPageMessage: () => {},
        setMode: (next) => setMode(next),
      });
      return { local, preferences: shell.preferences, mode };
    },
    { initialProps: { online: null as boolean | null } },
  );
}

const count = (path: string) => backend!.requests.filter((request) => request.path === path).length;

describe('loading the lists', () => {
  test('nothing is asked for until the backend is online; then the first voice is selected at 1.5', async () => {
    vi.spyOn(console, 'info').mockImplementation(() => {});
    const { result, rerender, unmount } = await renderModes(good, { speed: 1, synthesisLang: 'YUE' });
    expect(result.current.local.textToSpeech.voices).toEqual([]);
    // only the voice-design phrase is asked for at the page's start
    await waitFor(() =>
      expect(result.current.local.voiceDesign.phrasePreview).toBe('Olá! Sou Nome da Voz. Seja bem-vindo.'),
    );
    expect(backend!.paths()).toEqual(['/zuduvozoz/design-phrase-template']);
    rerender({ online: true });
    await waitFor(() => expect(result.current.local.selectedVoice).toEqual({ name: 'Bruno', source: 'pack' }));
    expect(result.current.preferences.speed).toBe(1.5);
    expect(matchGenerationPreset(result.current.preferences)).toBeNull();
    await waitFor(() =>
      expect(result.current.local.textToSpeech.userPresets.map((preset) => preset.name)).toEqual([
        'Narrador',
        'Voz Grave',
      ]),
    );
    await waitFor(() => expect(result.current.local.generationSettings.languages[0].label).toBe('Auto (none)'));
    // the stored code resolves to the built-in entry that carries it
    expect(result.current.preferences.synthesisLang).toBe('cantonese');
    expect(result.current.local.settings).toMatchObject({
      speed: 1.5,
      lang: 'cantonese',
      audio_chunk_duration: 12,
      audio_chunk_threshold: 18,
    });
    expect([count('/voices'), count('/presets'), count('/zuduvozoz/languages')]).toEqual([1, 1, 1]);
    unmount();
  });

  test.each<[string, Answer, boolean]>([
    ['a failure', { status: 500, body: { detail: 'erro' } }, true],
    ['a body that is not JSON', { raw: '<html>' }, true],
    ['voices of the wrong type', { body: { voices: 'Ana' } }, false],
    ['names that are not texts', { body: { voices: [1, null, { name: 'Ana' }] } }, false],
  ])(
    '/voices with %s leaves the packaged list empty and is asked for again on the next change',
    async (_, answer, fails) => {
      vi.spyOn(console, 'info').mockImplementation(() => {});
      const failed = vi.spyOn(console, 'error').mockImplementation(() => {});
      const { result, rerender, unmount } = await renderModes({ ...good, '/voices': answer });
      rerender({ online: true });
      await waitFor(() => expect(result.current.local.generationSettings.languages).toHaveLength(113));
      // the language list grew: a second chance
      await waitFor(() => expect(count('/voices')).toBe(2));
      expect(result.current.local.textToSpeech.voices).toEqual([]);
      expect(result.current.local.selectedVoice.name).toBe('');
      backend!.answer(byPath(good));
      act(() => result.current.local.textToSpeech.onSelectVoice('Voz Grave', 'user'));
      await waitFor(() => expect(result.current.local.textToSpeech.voices).toEqual(['Bruno', 'Ana Clara']));
      // a voice was selected by then: it stays
      expect(result.current.local.selectedVoice).toEqual({ name: 'Voz Grave', source: 'user' });
      if (fails) expect(failed).toHaveBeenCalledWith('[Morvane] Falha ao recarregar vozes:', expect.anything());
      unmount();
    },
  );

  test.each([
    ['a failure', { status: 503, raw: 'x' }],
    ['a body that is not JSON', { raw: 'nope' }],
    ['presets of the wrong type', { body: { presets: { Narrador: {} } } }],
    ['entries without a usable name', { body: { presets: [{ name: '' }, 'Narrador', { name: 7 }] } }],
  ])('/presets with %s gives no saved voices and keeps the tab working', async (_, answer) => {
    vi.spyOn(console, 'info').mockImplementation(() => {});
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const { result, rerender, unmount } = await renderModes({ ...good, '/presets': answer });
    rerender({ online: true });
    await waitFor(() => expect(result.current.local.textToSpeech.voices).toEqual(['Bruno', 'Ana Clara']));
    await waitFor(() => expect(count('/presets')).toBe(1));
    expect(result.current.local.textToSpeech.userPresets).toEqual([]);
    unmount();
  });

  test.each<[string, Answer, boolean]>([
    ['a failure', { status: 500, body: {} }, true],
    ['a body that is not JSON', { raw: '{' }, true],
    ['languages of the wrong type', { body: { languages: 'pt' } }, false],
  ])('/zuduvozoz/languages with %s keeps the built-in list', async (_, answer, fails) => {
    vi.spyOn(console, 'info').mockImplementation(() => {});
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const { result, rerender, unmount } = await renderModes(
      { ...good, '/zuduvozoz/languages': answer },
      { synthesisLang: 'klingon' },
    );
    rerender({ online: true });
    await waitFor(() => expect(result.current.local.textToSpeech.voices).toHaveLength(2));
    await waitFor(() => expect(count('/zuduvozoz/languages')).toBeGreaterThanOrEqual(1));
    const list = result.current.local.generationSettings.languages;
    expect(list).toHaveLength(112);
    if (fails) expect(list).toBe(builtInLanguages);
    // a failed load leaves the stored value alone; a list that was read is
    // a merge, against which the value resolves
    expect(result.current.preferences.synthesisLang).toBe(fails ? 'klingon' : 'english');
    unmount();
  });
});

describe('saved voices', () => {
  test('deleting the selected one reloads the list and clears the selection; a failed deletion changes nothing', async () => {
    vi.spyOn(console, 'info').mockImplementation(() => {});
    let remaining = presets;
    const { result, rerender, unmount } = await renderModes({
      ...good,
      '/presets': () => ({ body: { presets: remaining } }),
      '/presets/Narrador': () => {
        remaining = remaining.filter((preset) => preset.name !== 'Narrador');
        return { body: { ok: true } };
      },
      '/presets/Voz%20Grave': { status: 500, body: { detail: 'falhou' } },
    });
    rerender({ online: true });
    await waitFor(() => expect(result.current.local.textToSpeech.userPresets).toHaveLength(2));
    act(() => result.current.local.textToSpeech.onSelectVoice('Narrador', 'user'));
    expect(result.current.preferences.speed).toBe(1.5);
    act(() => result.current.local.textToSpeech.onDeletePreset('Narrador'));
    await waitFor(() =>
      expect(result.current.local.textToSpeech.userPresets.map((preset) => preset.name)).toEqual(['Voz Grave']),
    );
    await waitFor(() => expect(result.current.local.selectedVoice.name).toBe(''));
    expect(backend!.requests.filter((request) => request.method === 'DELETE').map((request) => request.path)).toEqual([
      '/presets/Narrador',
    ]);

    act(() => result.current.local.textToSpeech.onSelectVoice('Voz Grave', 'user'));
    const reads = count('/presets');
    act(() => result.current.local.textToSpeech.onDeletePreset('Voz Grave'));
    await waitFor(() => expect(count('/presets/Voz%20Grave')).toBe(1));
    expect(count('/presets')).toBe(reads);
    expect(result.current.local.selectedVoice).toEqual({ name: 'Voz Grave', source: 'user' });
    expect(result.current.local.textToSpeech.userPresets).toHaveLength(1);
    unmount();
  });

  test('reopening a designed voice selects it and shows the voice-design tab', async () => {
    vi.spyOn(console, 'info').mockImplementation(() => {});
    const { result, rerender, unmount } = await renderModes(good);
    rerender({ online: true });
    await waitFor(() => expect(result.current.local.textToSpeech.userPresets).toHaveLength(2));
    act(() => result.current.local.textToSpeech.onReopenVoiceDesign(result.current.local.textToSpeech.userPresets[1]));
    expect(result.current.mode).toBe('voiceDesign');
    expect(result.current.local.selectedVoice).toEqual({ name: 'Voz Grave', source: 'user' });
    unmount();
  });
});
