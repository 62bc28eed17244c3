// A whole script to one run of 16-bit mono speech: chunks of at most 4,000
// characters spoken in turn through the speech client, a retry for a busy
// answer, a pause between the chunks of one script, and a recovery plan when
// a later chunk fails, so that the rest can be made without redoing the
// finished chunks. It keeps no state between calls.

import { abortableWait, MAX_TIMER_DELAY_MS } from '../lib/abortableWait';
import { resamplePcm16 } from '../audio/wav/resampleLinear';
import { writeWavFromPcm } from '../audio/wav/wavFile';
import { BATCH_CONFIG } from './batchConfig';
import { GeminiTtsRequestError, synthesizeGeminiSpeech } from '../gemini/geminiSpeech';

const { SAMPLE_RATE, MAX_CHUNK_SIZE, RETRY_ATTEMPTS, RETRY_DELAY, REQUEST_DELAY_MS } = BATCH_CONFIG.AUDIO;
const { TIMEOUT } = BATCH_CONFIG.API;

export const BATCH_CANCELLED_MESSAGE = 'Geracao cancelada.';
export const BATCH_NO_KEY_MESSAGE = 'Nenhuma chave Gemini configurada.';
export const BATCH_RESUME_MISMATCH_MESSAGE =
  'Não foi possível retomar este áudio. Gere-o novamente para salvar as etapas.';
const TIMEOUT_MESSAGE = `Timeout na requisicao da API (${TIMEOUT / 1000}s).`;
const DENIED_MESSAGE = 'Acesso negado: a chave pode estar suspensa ou ser invalida.';
const UNKNOWN_ATTEMPT_MESSAGE = 'Erro desconhecido';
const NO_AUDIO_MESSAGE = 'Falha ao gerar audio';
const UNKNOWN_STEP_MESSAGE = 'Falha desconhecida ao gerar esta etapa.';
const RATE_LIMIT_DELAY = Math.max(RETRY_DELAY, 10_000);
const RETRYABLE_CODES = new Set([429, 500, 503, 504]);
const RETRYABLE_STATUSES = new Set(['RESOURCE_EXHAUSTED', 'INTERNAL', 'UNAVAILABLE']);

const INSTRUCTION =
  'Generate speech audio only for the transcript. Use performance directions as speaking style only. Do not read labels, headings, markdown, or instructions aloud.';

export type ChunkAttemptResult =
  | { success: true; audioData: Int16Array; duration: number; originalText: string }
  | { success: false; error: string; statusCode?: number; errorStatus?: string; retryDelayMs?: number };

export interface BatchChunkAudio {
  text: string;
  audioData: Int16Array;
  duration: number;
}

// What a caller keeps of a finished chunk; a duration it lacks is taken at 24 kHz.
export interface FinishedBatchChunk {
  text: string;
  audioData: Int16Array;
  duration?: number;
}

export interface BatchRecovery {
  chunkPlan: string[];
  failedChunkIndex: number;
  errorMessage: string;
}

export interface BatchAudioGeneration {
  audioData: Int16Array;
  duration: number;
  chunks: BatchChunkAudio[];
  recovery?: BatchRecovery;
}

// One key, or the next key of a rotation each time it is asked.
export type BatchKeySource = string | (() => string | Promise<string>);
export type BatchProgress = (current: number, total: number, attempts?: number) => void;
export type BatchRetryNotice = (attempts: number) => void;

const cancelled = () => new DOMException(BATCH_CANCELLED_MESSAGE, 'AbortError');
const wait = (ms: number, signal?: AbortSignal) => abortableWait(ms, signal, cancelled);
const messageOf = (error: unknown): string =>
  error instanceof Error ? error.message : typeof error === 'string' ? error : '';

const collapseWhitespace = (text: string) => text.replace(/\s+/g, ' ').trim();

export function buildTranscriptPrompt(text: string, direction: string): string {
  const profile = direction.trim();
  return profile === ''
    ? `${INSTRUCTION}\n\nTRANSCRIPT:\n${text}`
    : `${INSTRUCTION}\n\nPERFORMANCE PROFILE (non-spoken):\n${profile}\n\nTRANSCRIPT:\n${text}`;
}

// Cut at the window's last sentence end, else before its last space, when
// either lies past the floor; else a hard cut at the window's end.
export function chunkText(text: string): string[] {
  const whole = collapseWhitespace(text);
  const floor = Math.min(500, Math.floor(MAX_CHUNK_SIZE / 4));
  const plan: string[] = [];
  for (let start = 0; start < whole.length;) {
    let end = Math.min(start + MAX_CHUNK_SIZE, whole.length);
    if (end < whole.length) {
      const window = whole.slice(start, end);
      const sentenceEnd = Math.max(window.lastIndexOf('.'), window.lastIndexOf('?'), window.lastIndexOf('!'));
      const space = window.lastIndexOf(' ');
      if (sentenceEnd > floor) end = start + sentenceEnd + 1;
      else if (space > floor) end = start + space;
    }
    const piece = whole.slice(start, end).trim();
    if (piece !== '') plan.push(piece);
    start = end;
  }
  return plan;
}

export function combineAudioChunks(arrays: readonly Int16Array[]): Int16Array {
  const joined = new Int16Array(arrays.reduce((sum, array) => sum + array.length, 0));
  let offset = 0;
  for (const array of arrays) {
    joined.set(array, offset);
    offset += array.length;
  }
  return joined;
}

export function buildAudioGeneration(chunks: BatchChunkAudio[], recovery?: BatchRecovery): BatchAudioGeneration {
  const audioData = combineAudioChunks(chunks.map((chunk) => chunk.audioData));
  const generation: BatchAudioGeneration = { audioData, duration: audioData.length / SAMPLE_RATE, chunks };
  if (recovery) generation.recovery = recovery;
  return generation;
}

export function pcm16ToWav(samples: Int16Array): Blob {
  return writeWavFromPcm(new Uint8Array(samples.buffer, samples.byteOffset, samples.byteLength), SAMPLE_RATE, 1);
}

function isRetryable(result: ChunkAttemptResult & { success: false }): boolean {
  return RETRYABLE_CODES.has(result.statusCode ?? 0) || RETRYABLE_STATUSES.has(result.errorStatus ?? '');
}

function retryDelayOf(result: ChunkAttemptResult & { success: false }): number {
  if (result.retryDelayMs !== undefined) return result.retryDelayMs;
  return result.statusCode === 429 || result.errorStatus === 'RESOURCE_EXHAUSTED' ? RATE_LIMIT_DELAY : RETRY_DELAY;
}

// Nothing for a cancelled run; the partial audio with its recovery after a failure.
function settle(
  plan: string[],
  done: BatchChunkAudio[],
  failure: unknown,
  signal?: AbortSignal,
): BatchAudioGeneration | undefined {
  if (signal?.aborted) return undefined;
  if (failure === undefined) return buildAudioGeneration(done);
  return buildAudioGeneration(done, {
    chunkPlan: plan,
    failedChunkIndex: done.length,
    errorMessage: messageOf(failure) || UNKNOWN_STEP_MESSAGE,
  });
}

async function keyFrom(source: BatchKeySource): Promise<string> {
  return (typeof source === 'string' ? source : await source()).trim();
}

export class BatchAudioGenerator {
  private static instance: BatchAudioGenerator | undefined;

  static getInstance(): BatchAudioGenerator {
    BatchAudioGenerator.instance ??= new BatchAudioGenerator();
    return BatchAudioGenerator.instance;
  }

  chunkText(text: string): string[] {
    return chunkText(text);
  }

  combineAudioChunks(arrays: readonly Int16Array[]): Int16Array {
    return combineAudioChunks(arrays);
  }

  buildAudioGeneration(chunks: BatchChunkAudio[], recovery?: BatchRecovery): BatchAudioGeneration {
    return buildAudioGeneration(chunks, recovery);
  }

  pcm16ToWav(samples: Int16Array): Blob {
    return pcm16ToWav(samples);
  }

  // The limit runs from the call, so time spent in the global request queue
  // counts against it.
  async generateAudioForChunk(
    chunk: string | { text: string },
    apiKey: string,
    voice: string,
    model: string,
    direction = '',
    signal?: AbortSignal,
  ): Promise<ChunkAttemptResult> {
    const text = collapseWhitespace(typeof chunk === 'string' ? chunk : chunk.text).slice(0, MAX_CHUNK_SIZE);
    const attempt = new AbortController();
    const follow = () => attempt.abort(signal?.reason);
    if (signal?.aborted) follow();
    else signal?.addEventListener('abort', follow, { once: true });
    const timer = setTimeout(() => attempt.abort(new DOMException(TIMEOUT_MESSAGE, 'TimeoutError')), TIMEOUT);
    try {
      const speech = await synthesizeGeminiSpeech({
        apiKey,
        model,
        voice,
        text: buildTranscriptPrompt(text, direction),
        signal: attempt.signal,
      });
      // every WAV of the page is written at its one rate
      const audioData = resamplePcm16(speech.pcm16, speech.sampleRate, SAMPLE_RATE);
      return { success: true, audioData, duration: speech.pcm16.length / speech.sampleRate, originalText: text };
    } catch (error) {
      if (attempt.signal.aborted)
        return { success: false, error: signal?.aborted ? BATCH_CANCELLED_MESSAGE : TIMEOUT_MESSAGE };
      if (error instanceof GeminiTtsRequestError) {
        return {
          success: false,
          error: error.status === 'PERMISSION_DENIED' ? DENIED_MESSAGE : error.message,
          statusCode: error.statusCode,
          errorStatus: error.status,
          retryDelayMs: error.retryDelayMs,
        };
      }
      return { success: false, error: messageOf(error) || UNKNOWN_ATTEMPT_MESSAGE };
    } finally {
      clearTimeout(timer);
      signal?.removeEventListener('abort', follow);
    }
  }

  // Every attempt, retries included, asks the key source afresh.
  async generateAudioChunkWithRetry(
    chunk: string | { text: string },
    keySource: BatchKeySource,
    voice: string,
    model: string,
    direction = '',
    onRetry?: BatchRetryNotice,
    signal?: AbortSignal,
  ): Promise<BatchChunkAudio> {
    let lastError = NO_AUDIO_MESSAGE;
    for (let attempt = 1; attempt <= RETRY_ATTEMPTS; attempt += 1) {
      if (signal?.aborted) throw cancelled();
      const key = await keyFrom(keySource);
      if (key === '') throw new Error(BATCH_NO_KEY_MESSAGE);
      const result = await this.generateAudioForChunk(chunk, key, voice, model, direction, signal);
      if (result.success) {
        if (result.audioData.length > 0 && result.duration > 0) {
          return { text: result.originalText, audioData: result.audioData, duration: result.duration };
        }
        break;
      }
      lastError = result.error || lastError;
      const delay = retryDelayOf(result);
      // A delay the timer cannot hold would come back at once, not after it.
      if (attempt === RETRY_ATTEMPTS || !isRetryable(result) || !(delay <= MAX_TIMER_DELAY_MS)) break;
      onRetry?.(attempt);
      await wait(delay, signal);
    }
    throw new Error(lastError);
  }

  async generateAudioForFile(
    text: string,
    keySource: BatchKeySource,
    voice: string,
    model: string,
    direction = '',
    onProgress?: BatchProgress,
    signal?: AbortSignal,
  ): Promise<BatchAudioGeneration | undefined> {
    const plan = chunkText(text);
    const done: BatchChunkAudio[] = [];
    const failure = await this.speakPlan(plan, done, keySource, voice, model, direction, onProgress, signal);
    if (failure !== undefined && !signal?.aborted && done.length === 0) throw failure;
    return settle(plan, done, failure, signal);
  }

  // The stored plan is followed exactly; it is never computed again.
  async resumeAudioForFile(
    finished: readonly FinishedBatchChunk[],
    recovery: BatchRecovery,
    keySource: BatchKeySource,
    voice: string,
    model: string,
    direction = '',
    onProgress?: BatchProgress,
    signal?: AbortSignal,
  ): Promise<BatchAudioGeneration | undefined> {
    const plan = recovery.chunkPlan;
    const index = recovery.failedChunkIndex;
    const matches =
      Number.isInteger(index) &&
      index >= 0 &&
      index < plan.length &&
      finished.length === index &&
      finished.every((chunk, i) => chunk.text === plan[i]);
    if (!matches) throw new Error(BATCH_RESUME_MISMATCH_MESSAGE);
    const done: BatchChunkAudio[] = finished.map((chunk) => ({
      text: chunk.text,
      audioData: chunk.audioData,
      duration: chunk.duration ?? chunk.audioData.length / SAMPLE_RATE,
    }));
    return settle(
      plan,
      done,
      await this.speakPlan(plan, done, keySource, voice, model, direction, onProgress, signal),
      signal,
    );
  }

  // Making one segment again is the retry procedure on its text.
  regenerateAudioChunk = this.generateAudioChunkWithRetry;

  // Speaks the plan from the first position without audio into `done`; gives
  // the failure that stopped it, or nothing. The pause follows every chunk
  // but a script's last, so the caller's next request may follow at once.
  private async speakPlan(
    plan: readonly string[],
    done: BatchChunkAudio[],
    keySource: BatchKeySource,
    voice: string,
    model: string,
    direction: string,
    onProgress: BatchProgress | undefined,
    signal: AbortSignal | undefined,
  ): Promise<unknown> {
    try {
      for (let i = done.length; i < plan.length; i += 1) {
        if (signal?.aborted) return cancelled();
        const onRetry = (attempts: number) => onProgress?.(i + 1, plan.length, attempts);
        done.push(await this.generateAudioChunkWithRetry(plan[i], keySource, voice, model, direction, onRetry, signal));
        onProgress?.(i + 1, plan.length);
        if (i < plan.length - 1) await wait(REQUEST_DELAY_MS, signal);
      }
      return undefined;
    } catch (error) {
      return error ?? new Error(UNKNOWN_STEP_MESSAGE);
    }
  }
}
