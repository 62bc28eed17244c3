import { readStoredText, removeStoredKey, tryWriteStoredText } from './localStore';
import { SETTINGS_LEVEL_KEY } from './storageKeys';

export type SettingsLevel = 'basic' | 'advanced';

export function readSettingsLevel(storage?: Storage | null): SettingsLevel {
  return readStoredText(SETTINGS_LEVEL_KEY, storage) === 'advanced' ? 'advanced' : 'basic';
}

export function writeSettingsLevel(level: SettingsLevel, storage?: Storage | null): void {
  tryWriteStoredText(SETTINGS_LEVEL_KEY, level, storage);
}

export function clearSettingsLevel(storage?: Storage | null): void {
  removeStoredKey(SETTINGS_LEVEL_KEY, storage);
}
