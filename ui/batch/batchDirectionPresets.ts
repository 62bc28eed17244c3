// The batch page's direction presets: no direction first, the emotion pages'
// styled presets, and the user's own prompt last.

import { directionPresets, type DirectionPreset } from '../gemini/speech/directionPresets';

export const NEUTRAL_PRESET_ID = 'neutral';
export const CUSTOM_PRESET_ID = 'custom';

export const BATCH_DIRECTION_PRESETS: readonly DirectionPreset[] = Object.freeze([
  Object.freeze({
    id: NEUTRAL_PRESET_ID,
    name: 'Neutro (Padrão)',
    description: 'Sem direção emocional específica',
    prompt: '',
  }),
  ...directionPresets.filter((preset) => preset.id !== 'none'),
  Object.freeze({
    id: CUSTOM_PRESET_ID,
    name: 'Personalizado',
    description: 'Crie seu próprio prompt de direção',
    prompt: '',
  }),
]);

// The direction a run speaks with: the user's own text exactly as typed, or
// the preset's prompt (empty for neutral and for an unknown id).
export function batchRunDirection(presetId: string, customPrompt: string): string {
  if (presetId === CUSTOM_PRESET_ID) return customPrompt;
  return BATCH_DIRECTION_PRESETS.find((preset) => preset.id === presetId)?.prompt ?? '';
}
