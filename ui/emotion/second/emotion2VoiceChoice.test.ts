import { describe, expect, test } from 'vitest';

import { defaultEmotion2Settings, type Emotion2Settings } from './emotion2Settings';
import { selectedVoiceOf, voiceChoiceGroups, type VoiceSources } from './emotion2VoiceChoice';
import type { PreviewCacheEntry } from './voicePreviewCache';

const sample = (voiceId: string, label: string, projectIndex?: number, languageCode?: string): PreviewCacheEntry => ({
  cacheKey: projectIndex === undefined ? `public:${voiceId}` : `project-${projectIndex}:${voiceId}`,
  voiceId,
  label,
  languageCode,
  projectIndex,
  blob: new Blob([new Uint8Array(44)]),
  savedAt: 1,
});

const sources: VoiceSources = {
  catalogue: [
    { id: 'pt-br-clara', display_name: 'Clara', language_code: 'pt-BR' },
    { id: 'Kore', display_name: 'Kore do catálogo', language_code: 'pt-BR' },
    { id: 'voice_meu', display_name: 'Minha criada' },
    { id: 'pt-br-davi', display_name: 'Davi', language_code: 'pt-BR' },
    { id: 'pt-br-ravi', display_name: 'Ravi', language_code: 'pt-BR' },
  ],
  favorites: [
    { id: 'pt-br-davi', label: 'Davi', languageCode: 'pt-BR' },
    { id: 'voicekey_outro', label: 'Do segundo projeto', projectIndex: 1 },
    { id: 'voice_meu', label: 'Minha criada', projectIndex: 0 },
  ],
  cache: [
    sample('pt-br-clara', 'Clara do meu jeito', undefined, 'pt-BR'),
    sample('Puck', 'Puck salvo'),
    sample('voicekey_x', 'De outro projeto', 3),
  ],
};

const settings = (changes: Partial<Emotion2Settings> = {}) => ({ ...defaultEmotion2Settings(), ...changes });
const groupsOf = (changes: Partial<Emotion2Settings>, language = 'pt-BR') =>
  voiceChoiceGroups(settings(changes), sources, language).map((group) => [
    group.label,
    group.options.map((option) => option.text),
  ]);

describe('the voice selector', () => {
  test('each voice appears in the first group that holds it, the project filters favourites and samples, and the catalogue group names its language', () => {
    const groups = groupsOf({ voiceProjectIndex: 0 });
    expect(groups.slice(0, 3)).toEqual([
      ['Favoritas', ['Davi · pt-BR', 'Minha criada']],
      ['Salvas neste dispositivo', ['Clara do meu jeito · pt-BR', 'Puck salvo']],
      // Kore is a classic name, never a catalogue entry; the others are listed above
      ['Biblioteca Gemini 3.8 · pt-BR', ['Ravi · pt-BR']],
    ]);
    expect(groups.map(([label]) => label)).toEqual([
      'Favoritas',
      'Salvas neste dispositivo',
      'Biblioteca Gemini 3.8 · pt-BR',
      'Vozes clássicas',
      '',
    ]);
    expect(groupsOf({}, '')[2][0]).toBe('Biblioteca Gemini 3.8 · todos os idiomas');
    const classic = groups[3][1] as string[];
    expect(classic).toHaveLength(29);
    expect(classic).not.toContain('Puck salvo');
    expect(groups.at(-1)).toEqual(['', ['Voz personalizada (ID do Google AI Studio)']]);
  });

  test.each([
    // the second project: its own favourite, no favourite of project 0
    [{ voiceProjectIndex: 1 }, 'pt-BR', ['Favoritas', ['Davi · pt-BR', 'Do segundo projeto']]],
    [
      { voiceProjectIndex: 3 },
      '',
      ['Salvas neste dispositivo', ['Clara do meu jeito · pt-BR', 'Puck salvo', 'De outro projeto']],
    ],
  ] as const)('project %o', (changes, language, expected) => {
    expect(groupsOf(changes, language)).toContainEqual(expected);
  });

  test('a voice held by no group is offered as the selected one; "custom" never is', () => {
    expect(groupsOf({ voice: 'voice_perdida' }).at(-2)).toEqual(['', ['voice_perdida · voz selecionada']]);
    expect(
      groupsOf({ voice: 'custom' })
        .flatMap(([, options]) => options)
        .filter((text) => String(text).includes('voz selecionada')),
    ).toEqual([]);
  });
});

describe('the selected voice', () => {
  test.each([
    // a saved name comes before every other
    [
      { voice: 'pt-br-clara' },
      { id: 'pt-br-clara', projectIndex: undefined, label: 'Clara do meu jeito', languageCode: 'pt-BR' },
    ],
    [{ voice: 'pt-br-davi' }, { id: 'pt-br-davi', projectIndex: undefined, label: 'Davi', languageCode: 'pt-BR' }],
    // a typed project id takes the project in the settings
    [
      { voice: 'custom', customVoiceId: '  voicekey_outro ', voiceProjectIndex: 1 },
      { id: 'voicekey_outro', projectIndex: 1, label: 'Do segundo projeto', languageCode: undefined },
    ],
    [
      { voice: 'Charon' },
      { id: 'Charon', projectIndex: undefined, label: expect.stringContaining('(Charon)'), languageCode: undefined },
    ],
    [
      { voice: 'custom', customVoiceId: 'desconhecida' },
      { id: 'desconhecida', projectIndex: undefined, label: 'desconhecida', languageCode: undefined },
    ],
  ] as const)('%o', (changes, expected) => {
    expect(selectedVoiceOf(settings(changes), sources)).toEqual(expected);
  });
});
