// A humanized script that the user reviews before it is spoken, and whether
// it still belongs to the script and settings on screen.

import { humanizationSettingsSignature, isSameSourceText, type EmotionTtsForm } from '../cloud/emotionTtsForm';

export interface HumanizationReview {
  sourceText: string;
  settingsSignature: string;
  text: string;
}

export function isReviewValid(review: HumanizationReview | null, form: EmotionTtsForm): review is HumanizationReview {
  return review !== null && isSameSourceText(review.sourceText, form.text) && review.settingsSignature === humanizationSettingsSignature(form);
}
