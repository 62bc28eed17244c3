// The second emotion page's transcript draft and its reviewed humanized
// version, kept in local storage. A review only comes back for exactly the
// transcript and settings it was prepared from.

import { humanizationSettingsSignature } from '../../gemini/speech/emotionTtsForm';
import { parseJson } from '../../lib/jsonValues';
import { readStoredText, removeStoredKey, writeStoredText } from '../../lib/localStore';
import { EMOTION2_DRAFT_KEY, EMOTION2_REVIEW_KEY } from '../../lib/storageKeys';
import type { Emotion2Settings } from './emotion2Settings';
import { restoreHumanizationReview } from '../emotionTtsStorage';
import { isReviewFor, type HumanizationReview } from '../humanizationReview';

export const loadEmotion2Draft = (storage?: Storage | null): string =>
  readStoredText(EMOTION2_DRAFT_KEY, storage) ?? '';

// Raises when the storage refuses the write.
export function saveEmotion2Draft(text: string, storage?: Storage | null): void {
  writeStoredText(EMOTION2_DRAFT_KEY, text, storage);
}

export function loadEmotion2Review(
  transcript: string,
  settings: Emotion2Settings,
  storage?: Storage | null,
): HumanizationReview | null {
  const review = restoreHumanizationReview(parseJson(readStoredText(EMOTION2_REVIEW_KEY, storage)));
  return isReviewFor(review, transcript, humanizationSettingsSignature(settings)) ? review : null;
}

// No review removes the key. Raises when the storage refuses the write.
export function saveEmotion2Review(review: HumanizationReview | null, storage?: Storage | null): void {
  if (review === null) {
    removeStoredKey(EMOTION2_REVIEW_KEY, storage);
    return;
  }
  const { sourceText, settingsSignature, text } = review;
  writeStoredText(EMOTION2_REVIEW_KEY, JSON.stringify({ sourceText, settingsSignature, text }), storage);
}
