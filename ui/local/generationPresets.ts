// The three recommended combinations of the generation settings, and the
// current values as the fields every local generation request sends.

import type { LocalPreferences } from '../lib/appPreferences';
import { audioChunkValues, type GenerationSettings } from './generationSettings';

export interface GenerationPreset {
  id: string;
  label: string;
  description: string;
  speed: number;
  numStep: number;
  guidanceScale: number;
  pitchShift: number;
}

export const GENERATION_PRESETS: readonly GenerationPreset[] = [
  {
    id: 'fast',
    label: 'Rápido',
    description: 'Prévia mais ágil, com menos passos de processamento.',
    speed: 1.1,
    numStep: 16,
    guidanceScale: 1,
    pitchShift: 0,
  },
  {
    id: 'balanced',
    label: 'Equilibrado',
    description: '32 passos e fidelidade 1,5 para equilibrar qualidade e tempo de geração.',
    speed: 1,
    numStep: 32,
    guidanceScale: 1.5,
    pitchShift: 0,
  },
  {
    id: 'quality',
    label: 'Máxima qualidade',
    description: '48 passos e fidelidade 2,0 para priorizar a qualidade final.',
    speed: 1,
    numStep: 48,
    guidanceScale: 2,
    pitchShift: 0,
  },
];

export const CUSTOM_SETTINGS_DESCRIPTION =
  'Configuração personalizada. Selecione um preset para restaurar uma combinação recomendada.';

export type PresetValues = Pick<GenerationPreset, 'speed' | 'numStep' | 'guidanceScale' | 'pitchShift'>;

export function findGenerationPreset(id: string): GenerationPreset {
  return GENERATION_PRESETS.find((preset) => preset.id === id) ?? GENERATION_PRESETS[1];
}

// The preset whose four values are exactly these, or null: the custom state.
export function matchGenerationPreset({ speed, numStep, guidanceScale, pitchShift }: PresetValues): string | null {
  const preset = GENERATION_PRESETS.find(
    (entry) =>
      entry.speed === speed &&
      entry.numStep === numStep &&
      entry.guidanceScale === guidanceScale &&
      entry.pitchShift === pitchShift,
  );
  return preset ? preset.id : null;
}

export function presetValues(id: string): PresetValues {
  const { speed, numStep, guidanceScale, pitchShift } = findGenerationPreset(id);
  return { speed, numStep, guidanceScale, pitchShift };
}

export type SettingValues = Pick<
  LocalPreferences,
  'speed' | 'numStep' | 'guidanceScale' | 'pitchShift' | 'synthesisLang' | 'modelProfile'
>;

// Every value is sent whatever the settings level shows; the audio blocks
// follow the selected profile.
export function buildGenerationSettings(values: SettingValues, ggmlBackend: string): GenerationSettings {
  return {
    speed: values.speed,
    num_step: values.numStep,
    guidance_scale: values.guidanceScale,
    ...audioChunkValues(values.modelProfile),
    pitch_shift: values.pitchShift,
    model_profile: values.modelProfile,
    lang: values.synthesisLang,
    ggml_backend: ggmlBackend,
  };
}
