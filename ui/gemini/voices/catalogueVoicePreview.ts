// The spoken sample of a catalogue voice: one short sentence through the
// emotion pages' speech pipeline, so it waits in the same queue.

import type { CloudGenerationRecord } from '../speech/cloudGenerationRecord';
import { generateCloudSpeech } from '../speech/cloudSpeechPipeline';
import { defaultEmotionTtsForm } from '../speech/emotionTtsForm';

export const VOICE_PREVIEW_SENTENCE = 'Olá! Esta é uma breve amostra da minha voz.';

// Without a key the pipeline takes the next one in rotation; a project
// voice needs its project's key. The caller releases the record's URLs.
export function generateVoicePreview(
  voiceId: string,
  model: string,
  signal?: AbortSignal,
  apiKey?: string,
): Promise<CloudGenerationRecord> {
  const form = { ...defaultEmotionTtsForm(), text: VOICE_PREVIEW_SENTENCE, voice: voiceId, model };
  return generateCloudSpeech(VOICE_PREVIEW_SENTENCE, form, undefined, signal, apiKey);
}
