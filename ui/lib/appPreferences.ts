// The versioned preferences record of the local modes. Reading never fails:
// every field that is missing, of the wrong type or out of range takes its
// default.

import { isAppMode, type AppMode } from './appModes';
import { asObject, parseJson } from './jsonValues';
import { pageStorage, readStoredText, removeStoredKey, writeStoredText } from './localStore';
import { isModelProfileId, type ModelProfileId } from './modelProfiles';
import { APP_PREFERENCES_KEY } from './storageKeys';

export const VOICE_FILTERS = ['minhas', 'todos', 'F', 'M'] as const;
export type VoiceFilter = (typeof VOICE_FILTERS)[number];

export interface AppPreferences {
  version: 1;
  lastMode: AppMode;
  synthesisLang: string;
  modelProfile: ModelProfileId;
  speed: number;
  numStep: number;
  guidanceScale: number;
  pitchShift: number;
  voiceFilter: VoiceFilter;
  textDraft: string;
}

export const DEFAULT_APP_PREFERENCES: Readonly<AppPreferences> = Object.freeze({
  version: 1,
  lastMode: 'tts',
  synthesisLang: '',
  modelProfile: 'q8_native',
  speed: 1,
  numStep: 32,
  guidanceScale: 1.5,
  pitchShift: 0,
  voiceFilter: 'todos',
  textDraft: '',
});

// Backend language values such as "chinese (cantonese)" are long; a cut
// value would match no language and fall back to the default.
const MAX_LANG_LENGTH = 64;
const MAX_DRAFT_LENGTH = 100_000;

function numberWithin(value: unknown, min: number, max: number, fallback: number): number {
  return typeof value === 'number' && Number.isFinite(value) && value >= min && value <= max ? value : fallback;
}

function textCut(value: unknown, length: number): string {
  return typeof value === 'string' ? value.slice(0, length) : '';
}

export function parseAppPreferences(text: string | null | undefined): AppPreferences {
  const stored = asObject(parseJson(text)) ?? {};
  const defaults = DEFAULT_APP_PREFERENCES;
  return {
    version: 1,
    lastMode: isAppMode(stored.lastMode) ? stored.lastMode : defaults.lastMode,
    synthesisLang: textCut(stored.synthesisLang, MAX_LANG_LENGTH),
    modelProfile: isModelProfileId(stored.modelProfile) ? stored.modelProfile : defaults.modelProfile,
    speed: numberWithin(stored.speed, 0.5, 2, defaults.speed),
    numStep: numberWithin(stored.numStep, 8, 64, defaults.numStep),
    guidanceScale: numberWithin(stored.guidanceScale, 1, 2, defaults.guidanceScale),
    pitchShift: numberWithin(stored.pitchShift, -6, 6, defaults.pitchShift),
    voiceFilter: (VOICE_FILTERS as readonly unknown[]).includes(stored.voiceFilter)
      ? (stored.voiceFilter as VoiceFilter)
      : defaults.voiceFilter,
    textDraft: textCut(stored.textDraft, MAX_DRAFT_LENGTH),
  };
}

export function readAppPreferences(storage: Storage | null = pageStorage()): AppPreferences {
  return parseAppPreferences(readStoredText(APP_PREFERENCES_KEY, storage));
}

// Raises when the storage refuses the write; the earlier record stays.
export function writeAppPreferences(preferences: AppPreferences, storage: Storage | null = pageStorage()): void {
  writeStoredText(APP_PREFERENCES_KEY, JSON.stringify(preferences), storage);
}

export function clearAppPreferences(storage: Storage | null = pageStorage()): void {
  removeStoredKey(APP_PREFERENCES_KEY, storage);
}

// The fields that the local modes edit; the mode is the frame's own.
export type LocalPreferences = Omit<AppPreferences, 'version' | 'lastMode'>;
