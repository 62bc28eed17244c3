// The user's one-time confirmation of the right to use the voice of a
// reference. It is only ever written as given, never withdrawn.

import { pageStorage, readStoredText, writeStoredText } from '../../lib/localStore';
import { VOICE_USE_CONSENT_KEY } from '../../lib/storageKeys';

const ACCEPTED = 'accepted';

export function hasVoiceUseConsent(storage: Storage | null = pageStorage()): boolean {
  return readStoredText(VOICE_USE_CONSENT_KEY, storage) === ACCEPTED;
}

// Raises when the storage refuses the write.
export function storeVoiceUseConsent(accepted: boolean, storage: Storage | null = pageStorage()): void {
  if (accepted) writeStoredText(VOICE_USE_CONSENT_KEY, ACCEPTED, storage);
}
