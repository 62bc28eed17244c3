import { afterEach, describe, expect, test } from 'vitest';

import { EMOTION2_SETTINGS_KEY } from '../../lib/storageKeys';
import {
  defaultEmotion2Settings,
  isValidVoiceId,
  loadEmotion2Settings,
  restoreEmotion2Settings,
  saveEmotion2Settings,
} from './emotion2Settings';

afterEach(() => localStorage.clear());

const long = (length: number) => 'x'.repeat(length);

describe('restoreEmotion2Settings', () => {
  test.each<[string, unknown, Record<string, unknown>]>([
    ['nothing stored', null, {}],
    ['a list instead of a record', [1, 2], {}],
    ['a text instead of a record', 'Kore', {}],
    [
      'every field kept',
      {
        model: 'gemini-3.8-flash-tts',
        voice: 'voice_abc-1',
        customVoiceId: 'voicekey_x',
        voiceProjectIndex: 3,
        directionPromptId: 'calm-narrator',
        customDirectionPrompt: 'soft',
        enableHumanization: true,
        enableCreativeAI: true,
        creativityLevel: 3,
        addPauses: false,
        addHesitations: false,
        addConversational: false,
      },
      {
        model: 'gemini-3.8-flash-tts',
        voice: 'voice_abc-1',
        customVoiceId: 'voicekey_x',
        voiceProjectIndex: 3,
        directionPromptId: 'calm-narrator',
        customDirectionPrompt: 'soft',
        enableHumanization: true,
        enableCreativeAI: true,
        creativityLevel: 3,
        addPauses: false,
        addHesitations: false,
        addConversational: false,
      },
    ],
    ['the preview model', { model: 'gemini-3.1-flash-tts-preview' }, {}],
    ['a model with a prefix', { model: 'models/gemini-3.8-flash-tts' }, {}],
    ['a voice that begins with a digit', { voice: '1Kore' }, {}],
    ['a voice of one letter', { voice: 'K' }, {}],
    ['a voice with a slash', { voice: 'voice_../x' }, {}],
    ['a voice of 201 characters', { voice: `v${long(200)}` }, {}],
    ['a voice of 200 characters', { voice: `v${long(199)}` }, { voice: `v${long(199)}` }],
    [
      'the custom voice choice',
      { voice: 'custom', customVoiceId: ' voice_a ' },
      { voice: 'custom', customVoiceId: ' voice_a ' },
    ],
    ['a custom id that is too long', { customVoiceId: long(250) }, { customVoiceId: long(200) }],
    ['a custom id that is a number', { customVoiceId: 42 }, {}],
    ['a negative project', { voiceProjectIndex: -1 }, {}],
    ['a fractional project', { voiceProjectIndex: 1.5 }, {}],
    ['a project as text', { voiceProjectIndex: '2' }, {}],
    ['an unknown direction', { directionPromptId: 'sumiu' }, {}],
    [
      'the custom direction',
      { directionPromptId: 'custom', customDirectionPrompt: 'warm' },
      { directionPromptId: 'custom', customDirectionPrompt: 'warm' },
    ],
    [
      'an older version with only a style',
      { style: 'whispered' },
      { directionPromptId: 'custom', customDirectionPrompt: 'whispered' },
    ],
    ['a long older style', { style: long(2500) }, { directionPromptId: 'custom', customDirectionPrompt: long(2000) }],
    [
      'a style beside a preset',
      { style: 'old', directionPromptId: 'podcast-host', customDirectionPrompt: 'new' },
      { directionPromptId: 'podcast-host', customDirectionPrompt: 'new' },
    ],
    [
      'an unknown direction with a style',
      { style: 'old', directionPromptId: 'sumiu' },
      { directionPromptId: 'custom', customDirectionPrompt: 'old' },
    ],
    ['a long custom direction', { customDirectionPrompt: long(2001) }, { customDirectionPrompt: long(2000) }],
    ['creative text without humanization', { enableCreativeAI: true }, {}],
    ['humanization stored as text', { enableHumanization: 'true', enableCreativeAI: true }, {}],
    ['creativity level 5', { creativityLevel: 5 }, {}],
    ['creativity level as text', { creativityLevel: '3' }, {}],
    ['creativity level 1', { creativityLevel: 1 }, { creativityLevel: 1 }],
    ['toggles of the wrong type', { addPauses: 0, addHesitations: null, addConversational: 'no' }, {}],
  ])('%s', (_, stored, expected) => {
    expect(restoreEmotion2Settings(stored)).toEqual({ ...defaultEmotion2Settings(), ...expected });
  });

  test('what it gives is what it keeps', () => {
    const once = restoreEmotion2Settings({ voice: 'Puck', style: 'calm', creativityLevel: 3, later: true });
    expect(once).not.toHaveProperty('later');
    expect(once).not.toHaveProperty('style');
    expect(restoreEmotion2Settings(JSON.parse(JSON.stringify(once)))).toEqual(once);
  });
});

describe('voice ids', () => {
  test.each([
    ['Kore', true],
    ['custom', true],
    ['voice_abc', true],
    ['voicekey_A-b_9', true],
    ['', false],
    ['a', false],
    ['_voice', false],
    ['9voice', false],
    ['voz com espaço', false],
    ['ação', false],
    ['a.b', false],
  ])('%s', (id, valid) => expect(isValidVoiceId(id)).toBe(valid));
});

describe('settings in local storage', () => {
  test.each([
    ['nothing stored', null],
    ['text that is not JSON', '{"model":'],
    ['JSON null', 'null'],
  ])('%s reads as the defaults', (_, text) => {
    if (text !== null) localStorage.setItem(EMOTION2_SETTINGS_KEY, text);
    expect(loadEmotion2Settings()).toEqual(defaultEmotion2Settings());
  });

  test('saved settings read back whole', () => {
    const settings = {
      ...defaultEmotion2Settings(),
      voice: 'custom',
      customVoiceId: 'voice_z',
      voiceProjectIndex: 2,
      directionPromptId: 'custom',
      customDirectionPrompt: 'bright',
    };
    saveEmotion2Settings(settings);
    expect(loadEmotion2Settings()).toEqual(settings);
  });

  test('a refused write raises and a storage that cannot be read gives the defaults', () => {
    const refusing = {
      getItem: () => {
        throw new Error('denied');
      },
      setItem: () => {
        throw new DOMException('full', 'QuotaExceededError');
      },
    } as unknown as Storage;
    expect(() => saveEmotion2Settings(defaultEmotion2Settings(), refusing)).toThrow('full');
    expect(loadEmotion2Settings(refusing)).toEqual(defaultEmotion2Settings());
  });
});
