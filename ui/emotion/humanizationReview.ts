// A humanized script that the user reviews before it is spoken, and whether
// it still belongs to the script and settings on screen.

import { humanizationSettingsSignature, isSameSourceText, type EmotionTtsForm } from '../gemini/speech/emotionTtsForm';

export interface HumanizationReview {
  sourceText: string;
  settingsSignature: string;
  text: string;
}

export function isReviewFor(
  review: HumanizationReview | null,
  sourceText: string,
  settingsSignature: string,
): review is HumanizationReview {
  return (
    review !== null && isSameSourceText(review.sourceText, sourceText) && review.settingsSignature === settingsSignature
  );
}

export function isReviewValid(review: HumanizationReview | null, form: EmotionTtsForm): review is HumanizationReview {
  return isReviewFor(review, form.text, humanizationSettingsSignature(form));
}
