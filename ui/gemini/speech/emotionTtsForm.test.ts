import { expect, test } from 'vitest';

import { defaultEmotionTtsForm, humanizationSettingsSignature, isSameSourceText } from './emotionTtsForm';

test('the default form speaks with Kore on the preview model, without direction or humanization', () => {
  expect(defaultEmotionTtsForm()).toEqual({
    text: '',
    voice: 'Kore',
    model: 'gemini-3.1-flash-tts-preview',
    temperature: 1,
    enableHumanization: false,
    enableCreativeAI: false,
    creativityLevel: 2,
    addPauses: true,
    addHesitations: true,
    addConversational: true,
    directionPromptId: 'none',
    customDirectionPrompt: '',
  });
  const first = defaultEmotionTtsForm();
  first.voice = 'Puck';
  expect(defaultEmotionTtsForm().voice).toBe('Kore');
});

test('the signature follows the six humanization fields and nothing else', () => {
  const form = defaultEmotionTtsForm();
  expect(humanizationSettingsSignature(form)).toBe('[false,false,2,true,true,true]');
  expect(
    humanizationSettingsSignature({ ...form, text: 'outro', voice: 'Puck', temperature: 0.5 } as typeof form),
  ).toBe('[false,false,2,true,true,true]');
  expect(
    humanizationSettingsSignature({ ...form, enableHumanization: true, creativityLevel: 3, addPauses: false }),
  ).toBe('[true,false,3,false,true,true]');
});

test.each([
  ['Olá', 'Olá', true],
  ['Olá', 'Olá ', false],
  ['Olá', 'Ola\u0301', false],
  ['', '', true],
])('%j and %j are the same source: %s', (a, b, same) => {
  expect(isSameSourceText(a, b)).toBe(same);
});
