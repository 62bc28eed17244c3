// The requests of the text-to-speech and clone generations: the voice or
// the reference audio, the text as typed and the generation settings, in
// the order the backend reads them.

import type { BackendClient, BackendRequestOptions } from '../lib/backendClient';
import { readReplyJsonOrEmpty, replyDetail } from '../lib/backendReplies';
import { appendGenerationSettings, withGenerationSettings, type GenerationSettings } from './generationSettings';

export const GENERATION_ID_HEADER = 'x-morvane-generation-id';
export const NARRATION_SEGMENTS_HEADER = 'x-morvane-narration-segments';

export const UNKNOWN_BACKEND_ERROR = 'Erro desconhecido';

// The voice that speaks: a packaged voice, a saved voice, or a reference
// recording with its transcription.
export type GenerationVoice =
  | { source: 'pack'; name: string }
  | { source: 'user'; name: string }
  | { source: 'clone'; referenceAudio: Blob; referenceText: string };

export interface GenerationRequest {
  path: string;
  options: BackendRequestOptions;
}

// A reference recording without a file name of its own is sent as a WAV.
const REFERENCE_FILE_NAME = 'reference.wav';

// The clone form: the text, the reference audio, its transcription when
// there is one, then the settings. The clone test sends it too.
export function cloneForm(
  text: string,
  referenceAudio: Blob,
  referenceText: string,
  settings: GenerationSettings,
): FormData {
  const form = new FormData();
  form.append('text', text);
  form.append(
    'ref_audio',
    referenceAudio,
    referenceAudio instanceof File && referenceAudio.name !== '' ? referenceAudio.name : REFERENCE_FILE_NAME,
  );
  const transcript = referenceText.trim();
  if (transcript !== '') form.append('ref_text', transcript);
  appendGenerationSettings(form, settings);
  return form;
}

export function buildGenerationRequest(
  generationId: string,
  text: string,
  voice: GenerationVoice,
  settings: GenerationSettings,
  signal?: AbortSignal,
): GenerationRequest {
  const headers: Record<string, string> = { [GENERATION_ID_HEADER]: generationId, [NARRATION_SEGMENTS_HEADER]: '1' };
  switch (voice.source) {
    case 'pack':
      return {
        path: '/generate/preset',
        options: {
          method: 'POST',
          headers: { 'Content-Type': 'application/json', ...headers },
          body: JSON.stringify(withGenerationSettings({ text, voice_name: voice.name }, settings)),
          signal,
        },
      };
    case 'user': {
      const form = new FormData();
      form.append('text', text);
      form.append('preset_name', voice.name);
      appendGenerationSettings(form, settings);
      return { path: '/generate/user-preset', options: { method: 'POST', headers, body: form, signal } };
    }
    case 'clone':
      return {
        path: '/generate/clone',
        options: {
          method: 'POST',
          headers,
          body: cloneForm(text, voice.referenceAudio, voice.referenceText, settings),
          signal,
        },
      };
  }
}

// The body of a generation's answer; a failed answer fails with the
// backend's `detail`, else the fallback. A body that is not JSON counts as
// empty, so that its reading says what is missing.
export async function readGenerationReply(
  response: Response,
  fallback: string = UNKNOWN_BACKEND_ERROR,
): Promise<unknown> {
  const body = await readReplyJsonOrEmpty(response);
  if (!response.ok) throw new Error(replyDetail(body) || fallback);
  return body;
}

export async function sendGenerationRequest(client: BackendClient, request: GenerationRequest): Promise<unknown> {
  return readGenerationReply(await client.fetch(request.path, request.options));
}
