// One speech chunk to a WAV file, with the retries that a busy or broken-off
// answer deserves.

import { MAX_TIMER_DELAY_MS } from '../../lib/abortableWait';
import { isAbortError } from '../../lib/backendClient';
import { writeWavFromPcm } from '../../audio/wav/wavFile';
import { GeminiTtsRequestError, isGemini38TtsModel, synthesizeGeminiSpeech } from '../geminiSpeech';
import { pipelineWait } from '../../lib/pipelineCancellation';

export const speechRetryDelays = Object.freeze([2500, 6000, 12_000] as const);

export const chunkSpeechHeader =
  'Synthesize speech for the transcript below. Speak only the transcript. Treat director notes as non-spoken performance instructions and audio tags as non-spoken delivery cues.';

const RETRY_STATUS_CODES = new Set([500, 429, 503]);
const RETRY_STATUSES = new Set(['UNAVAILABLE', 'RESOURCE_EXHAUSTED']);
const RETRY_MESSAGES = ['audio stream could not be completed', 'failed to fetch', 'network'];

export interface ChunkSpeechRequest {
  text: string;
  model: string;
  voice: string;
  apiKey: string;
  directionPrompt: string;
  signal?: AbortSignal;
}

// Callers test the name or their own signal, never the message.
export const isCancellation = (error: unknown, signal?: AbortSignal): boolean =>
  signal?.aborted === true || isAbortError(error);

// The 3.8 models take the direction as a style beside the bare transcript;
// the others read it as a director's note written before the transcript.
export function chunkSpeechText(
  model: string,
  text: string,
  directionPrompt: string,
): { text: string; style?: string } {
  if (isGemini38TtsModel(model)) return { text, style: directionPrompt };
  const direction = directionPrompt.trim() === '' ? '' : `\n\n${directionPrompt}`;
  return { text: `${chunkSpeechHeader}${direction}\n\n### TRANSCRIPT\n${text}` };
}

// The speech client turns a request that cannot be sent into its network
// error (not retried); a TypeError of its own is an answer that broke off
// while read, whose text differs between webviews ("network error", "Load
// failed", "terminated").
export function isRetryableSpeechError(error: unknown): boolean {
  if (isCancellation(error)) return false;
  if (error instanceof GeminiTtsRequestError) {
    return RETRY_STATUS_CODES.has(error.statusCode) || RETRY_STATUSES.has(error.status ?? '');
  }
  if (error instanceof TypeError) return true;
  const message = error instanceof Error ? error.message.toLowerCase() : '';
  return RETRY_MESSAGES.some((part) => message.includes(part));
}

function retryWait(error: unknown, attempt: number): number {
  const planned = speechRetryDelays[attempt];
  const advised = error instanceof GeminiTtsRequestError ? error.retryDelayMs : undefined;
  return advised ? Math.max(planned, advised) : planned;
}

export async function synthesizeChunkWav({
  text,
  model,
  voice,
  apiKey,
  directionPrompt,
  signal,
}: ChunkSpeechRequest): Promise<Blob> {
  const request = chunkSpeechText(model, text, directionPrompt);
  for (let attempt = 0; ; attempt += 1) {
    let speech;
    try {
      speech = await synthesizeGeminiSpeech({ apiKey, model, voice, ...request, signal });
    } catch (error) {
      if (attempt === speechRetryDelays.length || signal?.aborted || !isRetryableSpeechError(error)) throw error;
      const wait = retryWait(error, attempt);
      // A delay the timer cannot hold would come back at once, not after it.
      if (!Number.isFinite(wait) || wait > MAX_TIMER_DELAY_MS) throw error;
      await pipelineWait(wait, signal);
      continue;
    }
    const { pcm16, sampleRate } = speech;
    return writeWavFromPcm(new Uint8Array(pcm16.buffer, pcm16.byteOffset, pcm16.byteLength), sampleRate, 1);
  }
}
