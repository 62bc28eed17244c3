import { beforeEach, describe, expect, test } from 'vitest';

import {
  clearAppPreferences,
  DEFAULT_APP_PREFERENCES,
  parseAppPreferences,
  readAppPreferences,
  writeAppPreferences,
} from './appPreferences';

const json = (value: unknown) => JSON.stringify(value);

describe('parseAppPreferences', () => {
  test.each([
    { name: 'no text', text: null },
    { name: 'undefined', text: undefined },
    { name: 'text that is not JSON', text: '{"lastMode":' },
    { name: 'the JSON value null', text: 'null' },
    { name: 'a list', text: '["tts"]' },
    { name: 'a number', text: '7' },
    { name: 'an empty object', text: '{}' },
  ])('$name reads as the defaults', ({ text }) => {
    expect(parseAppPreferences(text)).toEqual(DEFAULT_APP_PREFERENCES);
  });

  test('a record with only some valid fields keeps those and repairs the rest', () => {
    expect(parseAppPreferences(json({ lastMode: 'emotion2', speed: 3, voiceFilter: 'nenhuma', version: 9 }))).toEqual({
      ...DEFAULT_APP_PREFERENCES,
      lastMode: 'emotion2',
    });
  });

  test.each([
    ['speed', 0.5, 0.5],
    ['speed', 2, 2],
    ['speed', 0.49, 1],
    ['speed', 2.01, 1],
    ['speed', '1.5', 1],
    ['speed', Number.NaN, 1],
    ['numStep', 8, 8],
    ['numStep', 64, 64],
    ['numStep', 8.5, 8.5],
    ['numStep', 65, 32],
    ['numStep', 7, 32],
    ['guidanceScale', 1, 1],
    ['guidanceScale', 2, 2],
    ['guidanceScale', 0.9, 1.5],
    ['guidanceScale', null, 1.5],
    ['pitchShift', -6, -6],
    ['pitchShift', 6, 6],
    ['pitchShift', -7, 0],
    ['pitchShift', true, 0],
  ])('%s = %o reads as %o', (field, value, expected) => {
    expect(parseAppPreferences(json({ [field]: value }))[field as 'speed']).toBe(expected);
  });

  test('an infinite number is out of range', () => {
    expect(parseAppPreferences('{"speed": 1e999}').speed).toBe(1);
  });

  test.each([
    ['lastMode', 'gemini', 'gemini'],
    ['lastMode', 'voiceDesign', 'voiceDesign'],
    ['lastMode', 'TTS', 'tts'],
    ['lastMode', 3, 'tts'],
    ['modelProfile', 'f16_native', 'f16_native'],
    ['modelProfile', 'q4', 'q8_native'],
    ['voiceFilter', 'minhas', 'minhas'],
    ['voiceFilter', 'F', 'F'],
    ['voiceFilter', 'f', 'todos'],
    ['synthesisLang', 42, ''],
    ['synthesisLang', 'chinese (cantonese)', 'chinese (cantonese)'],
    ['textDraft', { text: 'x' }, ''],
  ])('%s = %o reads as %o', (field, value, expected) => {
    expect(parseAppPreferences(json({ [field]: value }))[field as 'lastMode']).toBe(expected);
  });

  test('texts are cut to their caps, counted in UTF-16 units', () => {
    const read = parseAppPreferences(
      json({ synthesisLang: `chinese (cantonese)${'x'.repeat(50)}`, textDraft: 'á'.repeat(150_000) }),
    );
    expect(read.synthesisLang).toBe(`chinese (cantonese)${'x'.repeat(45)}`);
    expect(read.textDraft).toHaveLength(100_000);
  });
});

describe('stored preferences', () => {
  beforeEach(() => localStorage.clear());

  test('are written unchanged, read back and cleared', () => {
    const record = { ...DEFAULT_APP_PREFERENCES, lastMode: 'clone' as const, textDraft: 'Olá' };
    writeAppPreferences(record);
    expect(localStorage.getItem('morvane_app_preferences_v1')).toBe(json(record));
    expect(readAppPreferences()).toEqual(record);
    clearAppPreferences();
    expect(localStorage.getItem('morvane_app_preferences_v1')).toBeNull();
    expect(readAppPreferences()).toEqual(DEFAULT_APP_PREFERENCES);
  });

  test('a given storage object is used instead of the page’s', () => {
    const other = new (class implements Storage {
      private items = new Map<string, string>();
      get length() {
        return this.items.size;
      }
      clear = () => this.items.clear();
      getItem = (key: string) => this.items.get(key) ?? null;
      key = (index: number) => [...this.items.keys()][index] ?? null;
      removeItem = (key: string) => void this.items.delete(key);
      setItem = (key: string, value: string) => void this.items.set(key, value);
    })();
    writeAppPreferences({ ...DEFAULT_APP_PREFERENCES, speed: 1.25 }, other);
    expect(readAppPreferences(other).speed).toBe(1.25);
    expect(localStorage.length).toBe(0);
  });

  test('a refused write raises and leaves the earlier record', () => {
    writeAppPreferences({ ...DEFAULT_APP_PREFERENCES, speed: 1.5 });
    const full = {
      setItem: () => {
        throw new DOMException('full', 'QuotaExceededError');
      },
      getItem: (key: string) => localStorage.getItem(key),
    } as unknown as Storage;
    expect(() => writeAppPreferences({ ...DEFAULT_APP_PREFERENCES, speed: 2 }, full)).toThrow('full');
    expect(readAppPreferences().speed).toBe(1.5);
  });
});
