import { afterEach, describe, expect, test } from 'vitest';

import { humanizationSettingsSignature } from '../../gemini/speech/emotionTtsForm';
import { EMOTION2_DRAFT_KEY, EMOTION2_REVIEW_KEY } from '../../lib/storageKeys';
import { loadEmotion2Draft, loadEmotion2Review, saveEmotion2Draft, saveEmotion2Review } from './emotion2Drafts';
import { defaultEmotion2Settings } from './emotion2Settings';

afterEach(() => localStorage.clear());

const settings = { ...defaultEmotion2Settings(), enableHumanization: true };
const review = {
  sourceText: 'Oi, tudo bem?',
  settingsSignature: humanizationSettingsSignature(settings),
  text: 'Oi... tudo bem?',
};

describe('the draft', () => {
  test('reads back as written, and as empty text when absent', () => {
    expect(loadEmotion2Draft()).toBe('');
    saveEmotion2Draft('  Eu voltei... <short pause> finalmente!\n');
    expect(loadEmotion2Draft()).toBe('  Eu voltei... <short pause> finalmente!\n');
  });
});

describe('loadEmotion2Review', () => {
  test.each<[string, string | null, string, typeof settings, boolean]>([
    ['its own transcript and settings', JSON.stringify(review), review.sourceText, settings, true],
    ['nothing stored', null, review.sourceText, settings, false],
    ['text that is not JSON', '{"sourceText"', review.sourceText, settings, false],
    ['a field that is not text', JSON.stringify({ ...review, text: 3 }), review.sourceText, settings, false],
    [
      'a missing signature',
      JSON.stringify({ sourceText: review.sourceText, text: review.text }),
      review.sourceText,
      settings,
      false,
    ],
    ['a transcript changed by one space', JSON.stringify(review), `${review.sourceText} `, settings, false],
    [
      'other humanization settings',
      JSON.stringify(review),
      review.sourceText,
      { ...settings, creativityLevel: 3 },
      false,
    ],
    [
      'another voice only',
      JSON.stringify(review),
      review.sourceText,
      { ...settings, voice: 'Puck', model: 'gemini-3.8-flash-tts' },
      true,
    ],
  ])('%s', (_, stored, transcript, current, restored) => {
    if (stored !== null) localStorage.setItem(EMOTION2_REVIEW_KEY, stored);
    expect(loadEmotion2Review(transcript, current)).toEqual(restored ? review : null);
  });

  test('a saved review reads back with its three fields, and no review removes the key', () => {
    saveEmotion2Review({ ...review, extra: 'não vai' } as typeof review);
    expect(JSON.parse(localStorage.getItem(EMOTION2_REVIEW_KEY)!)).toEqual(review);
    saveEmotion2Review(null);
    expect(localStorage.getItem(EMOTION2_REVIEW_KEY)).toBeNull();
    expect(localStorage.getItem(EMOTION2_DRAFT_KEY)).toBeNull();
  });
});
