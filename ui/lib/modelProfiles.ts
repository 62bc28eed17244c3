import { readStoredText, tryWriteStoredText } from './localStore';
import { MODEL_PROFILE_KEY } from './storageKeys';

export const MODEL_PROFILES = [
  { id: 'q8_native', label: 'Leve' },
  { id: 'f16_native', label: 'Alta qualidade' },
] as const;

export type ModelProfileId = (typeof MODEL_PROFILES)[number]['id'];
export type ModelProfile = (typeof MODEL_PROFILES)[number];

export const DEFAULT_MODEL_PROFILE: ModelProfileId = 'q8_native';

export function isModelProfileId(value: unknown): value is ModelProfileId {
  return MODEL_PROFILES.some((profile) => profile.id === value);
}

export function normalizeModelProfile(value: unknown): ModelProfileId {
  return isModelProfileId(value) ? value : DEFAULT_MODEL_PROFILE;
}

export function getModelProfileLabel(id: string): string {
  return MODEL_PROFILES.find((profile) => profile.id === id)?.label ?? id;
}

// The stored selection wins over the preferences record's copy of it.
export function initialModelProfile(preferencesProfile: string, storage?: Storage | null): ModelProfileId {
  return normalizeModelProfile(readStoredText(MODEL_PROFILE_KEY, storage) ?? preferencesProfile);
}

export function writeModelProfile(id: ModelProfileId, storage?: Storage | null): void {
  tryWriteStoredText(MODEL_PROFILE_KEY, id, storage);
}

// A failed model load, which leaving the mode dismisses.
export function isModelLoadError(text: string | null | undefined): boolean {
  if (!text) return false;
  const lower = text.toLowerCase();
  return lower.includes('falha ao carregar modelo de voz') || lower.includes('invalid argument');
}
