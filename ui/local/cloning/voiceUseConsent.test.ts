import { describe, expect, test } from 'vitest';

import { VOICE_USE_CONSENT_KEY } from '../../lib/storageKeys';
import { hasVoiceUseConsent, storeVoiceUseConsent } from './voiceUseConsent';

function memoryStorage(stored: string | null): Storage {
  const values = new Map<string, string>(stored === null ? [] : [[VOICE_USE_CONSENT_KEY, stored]]);
  return {
    get length() {
      return values.size;
    },
    clear: () => values.clear(),
    getItem: (key) => values.get(key) ?? null,
    key: (index) => [...values.keys()][index] ?? null,
    removeItem: (key) => values.delete(key),
    setItem: (key, value) => values.set(key, value),
  };
}

describe('the stored voice-use consent', () => {
  test.each<[string | null, boolean]>([
    ['accepted', true],
    [null, false],
    ['', false],
    ['Accepted', false],
    [' accepted', false],
    ['true', false],
  ])('%j reads as %s', (stored, accepted) => {
    expect(hasVoiceUseConsent(memoryStorage(stored))).toBe(accepted);
  });

  test('only an acceptance is written, and a refusal never removes it', () => {
    const storage = memoryStorage(null);
    storeVoiceUseConsent(false, storage);
    expect(storage.getItem(VOICE_USE_CONSENT_KEY)).toBeNull();
    storeVoiceUseConsent(true, storage);
    storeVoiceUseConsent(false, storage);
    expect(storage.getItem(VOICE_USE_CONSENT_KEY)).toBe('accepted');
  });

  test('a storage that cannot be read counts as no consent', () => {
    const broken = {
      ...memoryStorage('accepted'),
      getItem: () => {
        throw new DOMException('denied', 'SecurityError');
      },
    };
    expect(hasVoiceUseConsent(broken)).toBe(false);
    expect(hasVoiceUseConsent(null)).toBe(false);
  });
});
