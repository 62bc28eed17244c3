import { describe, expect, test } from 'vitest';

import {
  appendGenerationSettings,
  audioChunkValues,
  withGenerationSettings,
  type GenerationSettings,
} from './generationSettings';

const settings = (overrides: Partial<GenerationSettings> = {}): GenerationSettings => ({
  speed: 1.25,
  num_step: 32,
  guidance_scale: 1.5,
  ...audioChunkValues('q8_native'),
  pitch_shift: -0.5,
  model_profile: 'q8_native',
  lang: '',
  ggml_backend: '',
  ...overrides,
});

describe('generation settings', () => {
  test('the audio blocks follow the profile', () => {
    expect(audioChunkValues('q8_native')).toEqual({ audio_chunk_duration: 12, audio_chunk_threshold: 18 });
    expect(audioChunkValues('f16_native')).toEqual({ audio_chunk_duration: 15, audio_chunk_threshold: 30 });
    expect(audioChunkValues('other')).toEqual({ audio_chunk_duration: 15, audio_chunk_threshold: 30 });
  });

  test('the JSON form follows the request’s own fields and always sends the language and back end', () => {
    const body = withGenerationSettings({ text: 'Olá', voice_name: 'Kore' }, settings());
    expect(Object.keys(body)).toEqual([
      'text',
      'voice_name',
      'speed',
      'num_step',
      'guidance_scale',
      'audio_chunk_duration',
      'audio_chunk_threshold',
      'pitch_shift',
      'model_profile',
      'lang',
      'ggml_backend',
    ]);
    expect(body).toMatchObject({ lang: '', ggml_backend: '' });
  });

  test.each([
    {
      name: 'automatic language off CUDA',
      values: settings(),
      expected: [
        ['speed', '1.25'],
        ['num_step', '32'],
        ['guidance_scale', '1.5'],
        ['audio_chunk_duration', '12'],
        ['audio_chunk_threshold', '18'],
        ['pitch_shift', '-0.5'],
        ['model_profile', 'q8_native'],
      ],
    },
    {
      name: 'a language on CUDA',
      values: settings({
        lang: 'pt',
        ggml_backend: 'CUDA0',
        ...audioChunkValues('f16_native'),
        model_profile: 'f16_native',
      }),
      expected: [
        ['speed', '1.25'],
        ['num_step', '32'],
        ['guidance_scale', '1.5'],
        ['audio_chunk_duration', '15'],
        ['audio_chunk_threshold', '30'],
        ['pitch_shift', '-0.5'],
        ['model_profile', 'f16_native'],
        ['lang', 'pt'],
        ['ggml_backend', 'CUDA0'],
      ],
    },
  ])('the form fields with $name', ({ values, expected }) => {
    const form = new FormData();
    appendGenerationSettings(form, values);
    expect([...form.entries()]).toEqual(expected);
  });
});
