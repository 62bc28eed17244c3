import { expect, test } from 'vitest';

import { BATCH_DIRECTION_PRESETS, batchRunDirection } from './batchDirectionPresets';
import { directionPresets } from '../gemini/speech/directionPresets';

test('neutral first, the emotion pages’ twenty-one styled presets as they are, the user’s own last', () => {
  expect(BATCH_DIRECTION_PRESETS).toHaveLength(23);
  expect(BATCH_DIRECTION_PRESETS[0]).toEqual({
    id: 'neutral',
    name: 'Neutro (Padrão)',
    description: 'Sem direção emocional específica',
    prompt: '',
  });
  expect(BATCH_DIRECTION_PRESETS.slice(1, 22)).toEqual(directionPresets.slice(1));
  expect(directionPresets[0].id).toBe('none');
  expect(BATCH_DIRECTION_PRESETS[22]).toEqual({
    id: 'custom',
    name: 'Personalizado',
    description: 'Crie seu próprio prompt de direção',
    prompt: '',
  });
  expect(BATCH_DIRECTION_PRESETS[2].prompt.split('\n')[0]).toBe('# AUDIO PROFILE: Professional Narrator');
});

const calm = BATCH_DIRECTION_PRESETS.find((preset) => preset.id === 'calm-narrator')!.prompt;

test.each([
  { preset: 'neutral', custom: 'ignorado', direction: '' },
  { preset: 'calm-narrator', custom: 'ignorado', direction: calm },
  { preset: 'custom', custom: '  Fale devagar.\n', direction: '  Fale devagar.\n' },
  { preset: 'custom', custom: '', direction: '' },
  { preset: 'sumiu', custom: 'ignorado', direction: '' },
])('$preset with $custom gives the direction $direction', ({ preset, custom, direction }) => {
  expect(batchRunDirection(preset, custom)).toBe(direction);
});
