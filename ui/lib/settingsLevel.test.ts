import { beforeEach, expect, test } from 'vitest';

import { clearSettingsLevel, readSettingsLevel, writeSettingsLevel } from './settingsLevel';

beforeEach(() => localStorage.clear());

test.each([
  ['advanced', 'advanced'],
  ['Advanced', 'basic'],
  [' advanced', 'basic'],
  ['basic', 'basic'],
  ['"advanced"', 'basic'],
  [null, 'basic'],
])('a stored %o reads as %s', (stored, level) => {
  if (stored !== null) localStorage.setItem('morvane_generation_settings_level', stored);
  expect(readSettingsLevel()).toBe(level);
});

test('without storage the level is basic, and writing and clearing do not fail', () => {
  expect(readSettingsLevel(null)).toBe('basic');
  const refusing = {
    getItem: () => {
      throw new Error('denied');
    },
    setItem: () => {
      throw new Error('full');
    },
    removeItem: () => {
      throw new Error('denied');
    },
  } as unknown as Storage;
  expect(readSettingsLevel(refusing)).toBe('basic');
  expect(() => writeSettingsLevel('advanced', refusing)).not.toThrow();
  expect(() => clearSettingsLevel(refusing)).not.toThrow();
});

test('a written level reads back until it is cleared', () => {
  writeSettingsLevel('advanced');
  expect(readSettingsLevel()).toBe('advanced');
  clearSettingsLevel();
  expect(localStorage.getItem('morvane_generation_settings_level')).toBeNull();
  expect(readSettingsLevel()).toBe('basic');
});
