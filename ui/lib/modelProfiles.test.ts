import { beforeEach, describe, expect, test } from 'vitest';

import { readSettingsLevel, writeSettingsLevel } from './settingsLevel';
import { initialModelProfile, isModelLoadError, normalizeModelProfile } from './modelProfiles';

beforeEach(() => localStorage.clear());

describe('model profile', () => {
  test.each([
    ['q8_native', 'q8_native'],
    ['f16_native', 'f16_native'],
    ['', 'q8_native'],
    ['F16_NATIVE', 'q8_native'],
    [undefined, 'q8_native'],
    [7, 'q8_native'],
  ])('%o normalises to %s', (value, expected) => {
    expect(normalizeModelProfile(value)).toBe(expected);
  });

  test.each([
    { stored: null, preferences: 'f16_native', expected: 'f16_native' },
    { stored: 'q8_native', preferences: 'f16_native', expected: 'q8_native' },
    { stored: 'turbo', preferences: 'f16_native', expected: 'q8_native' },
    { stored: '', preferences: 'f16_native', expected: 'q8_native' },
  ])('stored $stored with preferences $preferences starts as $expected', ({ stored, preferences, expected }) => {
    if (stored !== null) localStorage.setItem('morvane_model_profile', stored);
    expect(initialModelProfile(preferences)).toBe(expected);
  });

  test.each([
    ['Falha ao carregar modelo de voz: sem memória', true],
    ['FALHA AO CARREGAR MODELO DE VOZ', true],
    ['backend: Invalid argument', true],
    ['Falha ao trocar dispositivo.', false],
    ['', false],
    [null, false],
  ])('%o is a model-load error: %s', (text, expected) => {
    expect(isModelLoadError(text)).toBe(expected);
  });
});

describe('settings level', () => {
  test.each([
    [null, 'basic'],
    ['advanced', 'advanced'],
    ['basic', 'basic'],
    ['Advanced', 'basic'],
    ['"advanced"', 'basic'],
  ])('stored %o reads as %s', (stored, expected) => {
    if (stored !== null) localStorage.setItem('morvane_generation_settings_level', stored);
    expect(readSettingsLevel()).toBe(expected);
  });

  test('is written as its text', () => {
    writeSettingsLevel('advanced');
    expect(localStorage.getItem('morvane_generation_settings_level')).toBe('advanced');
  });
});
