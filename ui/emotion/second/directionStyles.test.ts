import { describe, expect, test } from 'vitest';

import { directionPresets } from '../../gemini/speech/directionPresets';
import { defaultEmotionTtsForm } from '../../gemini/speech/emotionTtsForm';
import { buildEmotion2Options, directionStyleFor, directionStyles } from './directionStyles';
import { defaultEmotion2Settings } from './emotion2Settings';

describe('directionStyles', () => {
  test('one short style for every preset, in the presets’ order, and none for "none"', () => {
    expect(directionStyles.map((each) => each.id)).toEqual(directionPresets.map((preset) => preset.id));
    expect(directionStyles[0].style).toBe('');
    expect(
      directionStyles
        .slice(1)
        .every((each) => each.style.length > 40 && each.style.length < 120 && !each.style.includes('\n')),
    ).toBe(true);
  });

  test.each([
    ['none', '', ''],
    ['calm-narrator', 'ignored', 'calm, authoritative narrator; measured pace and clear, neutral articulation'],
    [
      'children-storyteller',
      '',
      "playful children's storyteller; warm imagination, animated expression and gentle clarity",
    ],
    ['custom', '  warm, hopeful; soft accent \n', 'warm, hopeful; soft accent'],
    ['custom', '   ', ''],
    ['sumiu', 'ignored', ''],
  ])('%s with %j gives %j', (id, custom, style) => {
    expect(directionStyleFor(id, custom)).toBe(style);
  });
});

describe('buildEmotion2Options', () => {
  const settings = {
    ...defaultEmotion2Settings(),
    model: 'gemini-3.8-flash-tts',
    voice: 'custom',
    customVoiceId: 'voice_x',
    voiceProjectIndex: 2,
    enableHumanization: true,
    enableCreativeAI: true,
    creativityLevel: 3 as const,
    addPauses: false,
    addHesitations: false,
    addConversational: false,
  };

  test.each([
    [
      'a preset',
      { directionPromptId: 'podcast-host' },
      'custom',
      'engaging podcast host; clear, conversational delivery with thoughtful pacing',
    ],
    ['no direction', { directionPromptId: 'none', customDirectionPrompt: 'left over' }, 'none', ''],
    ['a custom direction', { directionPromptId: 'custom', customDirectionPrompt: ' breathy ' }, 'custom', 'breathy'],
    ['a blank custom direction', { directionPromptId: 'custom', customDirectionPrompt: '  ' }, 'none', ''],
  ])('%s travels as a custom style, never as a preset id', (_, direction, id, style) => {
    expect(buildEmotion2Options('Oi <sigh>', 'voice_x', { ...settings, ...direction })).toEqual({
      ...defaultEmotionTtsForm(),
      text: 'Oi <sigh>',
      voice: 'voice_x',
      model: 'gemini-3.8-flash-tts',
      temperature: 1,
      enableHumanization: true,
      enableCreativeAI: true,
      creativityLevel: 3,
      addPauses: false,
      addHesitations: false,
      addConversational: false,
      directionPromptId: id,
      customDirectionPrompt: style,
    });
  });
});
