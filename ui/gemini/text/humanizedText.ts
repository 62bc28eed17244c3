// The text that the user reviews before it is spoken: the script humanized
// as the form asks, by the text model or locally.

import { applyAiHumanization } from './aiHumanization';
import { applyBasicHumanization } from './basicHumanization';
import type { EmotionTtsForm, HumanizationToggles } from '../speech/emotionTtsForm';
import { nextGeminiKey } from '../keys/geminiKeys';
import { throwIfPipelineCancelled } from '../../lib/pipelineCancellation';

export const MISSING_KEY_FOR_SCRIPT_MESSAGE = 'Configure uma chave da API Gemini antes de preparar o roteiro.';

export async function prepareHumanizedText(
  text: string,
  form: EmotionTtsForm,
  signal?: AbortSignal,
  apiKey?: string,
): Promise<string> {
  if (!form.enableHumanization) return text;
  throwIfPipelineCancelled(signal);
  const toggles: HumanizationToggles = {
    addPauses: form.addPauses,
    addHesitations: form.addHesitations,
    addConversational: form.addConversational,
  };
  let humanized: string;
  if (form.enableCreativeAI) {
    const key = apiKey?.trim() ? apiKey : await nextGeminiKey();
    if (key.trim() === '') throw new Error(MISSING_KEY_FOR_SCRIPT_MESSAGE);
    humanized = await applyAiHumanization(text, form.creativityLevel, key, toggles, signal);
  } else {
    humanized = applyBasicHumanization(text, form.creativityLevel, toggles);
  }
  throwIfPipelineCancelled(signal);
  return humanized;
}
