import { describe, expect, test } from 'vitest';

import {
  buildGenerationSettings,
  findGenerationPreset,
  GENERATION_PRESETS,
  matchGenerationPreset,
  presetValues,
  type SettingValues,
} from './generationPresets';
import { modelSwitchStatus, pitchBadgeText, type ModelSwitchInput } from './modelSwitchStatus';

describe('presets', () => {
  test('are offered as Rápido, Equilibrado and Máxima qualidade', () => {
    expect(GENERATION_PRESETS.map(({ id, label }) => [id, label])).toEqual([
      ['fast', 'Rápido'],
      ['balanced', 'Equilibrado'],
      ['quality', 'Máxima qualidade'],
    ]);
  });

  test.each([
    ['fast', { speed: 1.1, numStep: 16, guidanceScale: 1, pitchShift: 0 }],
    ['balanced', { speed: 1, numStep: 32, guidanceScale: 1.5, pitchShift: 0 }],
    ['quality', { speed: 1, numStep: 48, guidanceScale: 2, pitchShift: 0 }],
    ['unknown', { speed: 1, numStep: 32, guidanceScale: 1.5, pitchShift: 0 }],
  ])('%s sets %o and is then the active one', (id, values) => {
    expect(presetValues(id)).toEqual(values);
    expect(matchGenerationPreset(values)).toBe(findGenerationPreset(id).id);
  });

  test.each([
    ['speed moved to 1.15', { speed: 1.15, numStep: 16, guidanceScale: 1, pitchShift: 0 }],
    ['a packaged voice’s speed', { speed: 1.5, numStep: 32, guidanceScale: 1.5, pitchShift: 0 }],
    ['a pitch', { speed: 1, numStep: 48, guidanceScale: 2, pitchShift: 0.5 }],
    ['nearly the steps', { speed: 1, numStep: 31.999, guidanceScale: 1.5, pitchShift: 0 }],
  ])('%s is the custom state', (_, values) => {
    expect(matchGenerationPreset(values)).toBeNull();
  });
});

describe('the settings sent', () => {
  const values: SettingValues = {
    speed: 1.5,
    numStep: 24,
    guidanceScale: 2,
    pitchShift: -1.5,
    synthesisLang: 'chinese (cantonese)',
    modelProfile: 'q8_native',
  };

  test.each([
    ['q8_native', 12, 18],
    ['f16_native', 15, 30],
  ] as const)('with %s the audio blocks are %i s over %i s', (modelProfile, duration, threshold) => {
    expect(buildGenerationSettings({ ...values, modelProfile }, 'CUDA0')).toEqual({
      speed: 1.5,
      num_step: 24,
      guidance_scale: 2,
      audio_chunk_duration: duration,
      audio_chunk_threshold: threshold,
      pitch_shift: -1.5,
      model_profile: modelProfile,
      lang: 'chinese (cantonese)',
      ggml_backend: 'CUDA0',
    });
  });
});

describe('the model switch status', () => {
  const installed = { installed: true, runnable: true, is_active: false, path: '', detail: '' };
  const base: ModelSwitchInput = {
    profileLabel: 'Alta qualidade',
    activeBackendModelLabel: 'Leve',
    modelStatus: installed,
    isModelSwitching: false,
    isModelLoading: false,
    isGenerationBusy: false,
    profileSelectionMismatch: false,
  };

  test.each([
    [
      'switching',
      { isModelSwitching: true },
      'Trocando para Alta qualidade. Aguarde a confirmação de que o modelo ficou ativo.',
      'changing',
      'Em andamento',
    ],
    [
      'loading',
      { isModelLoading: true, modelStatus: { ...installed, is_active: true } },
      'Trocando para Alta qualidade. Aguarde a confirmação de que o modelo ficou ativo.',
      'changing',
      'Em andamento',
    ],
    [
      'ready',
      { modelStatus: { ...installed, is_active: true }, activeBackendModelLabel: 'Alta qualidade' },
      'Alta qualidade ativo e pronto para gerar.',
      'ready',
      'Concluído',
    ],
    [
      'ready without an active label',
      { modelStatus: { ...installed, is_active: true }, activeBackendModelLabel: '' },
      'Alta qualidade ativo e pronto para gerar.',
      'ready',
      'Concluído',
    ],
    [
      'another profile active',
      { profileSelectionMismatch: true },
      'Selecionado: Alta qualidade. Ativo agora: Leve.',
      'waiting',
      'Aguardando',
    ],
    [
      'active but mismatched',
      { profileSelectionMismatch: true, activeBackendModelLabel: '', modelStatus: { ...installed, is_active: true } },
      'Selecionado: Alta qualidade. Ativo agora: não informado.',
      'waiting',
      'Concluído',
    ],
    ['installed, not active', {}, 'Alta qualidade instalado, aguardando ativação.', 'waiting', 'Aguardando'],
    [
      'not runnable, with a detail',
      { modelStatus: { ...installed, runnable: false, detail: 'Requer CUDA 12.' } },
      'Requer CUDA 12.',
      'waiting',
      'Aguardando',
    ],
    [
      'not runnable',
      { modelStatus: { ...installed, runnable: false } },
      'Alta qualidade não está disponível neste ambiente.',
      'waiting',
      'Aguardando',
    ],
    [
      'not installed',
      { modelStatus: { ...installed, installed: false } },
      'Baixe este perfil para usar neste PC.',
      'waiting',
      'Aguardando',
    ],
    ['no status', { modelStatus: null }, 'Baixe este perfil para usar neste PC.', 'waiting', 'Aguardando'],
  ])('%s', (_, change, line, badge, loadingState) => {
    expect(modelSwitchStatus({ ...base, ...change })).toMatchObject({ line, badge, loadingState });
  });

  test.each([
    [{ isGenerationBusy: true }, true],
    [{ isModelSwitching: true }, true],
    [{ isModelLoading: true }, true],
    [{}, false],
  ])('%o makes the choices busy: %s', (change, busy) => {
    expect(modelSwitchStatus({ ...base, ...change }).busy).toBe(busy);
  });

  test.each([
    [1.5, '+1.5 st'],
    [-2, '-2 st'],
    [0, '0 st'],
    [-0, '0 st'],
    [6, '+6 st'],
  ])('the pitch %d reads %s', (pitch, text) => {
    expect(pitchBadgeText(pitch)).toBe(text);
  });
});
