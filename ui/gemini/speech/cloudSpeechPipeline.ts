// The speech generator of the emotion pages: a script spoken chunk by chunk,
// 6 s from start to start, merged into one WAV. A chunk that fails after
// others succeeded leaves a partial record that can be resumed later; any
// segment can be spoken again on its own.
//
// Every operation makes an object URL for each blob it creates and releases
// none of those it returns: the pages release what they drop or replace.
// Records that follow one another share their segments (blob and URL).

import {
  buildCloudGenerationRecord,
  type CloudGenerationParts,
  type CloudGenerationRecord,
  type CloudRecovery,
  type CloudSegment,
} from './cloudGenerationRecord';
import { isCancellation, synthesizeChunkWav } from './chunkSpeech';
import { directionPresets } from './directionPresets';
import type { EmotionTtsForm } from './emotionTtsForm';
import { nextGeminiKey } from '../keys/geminiKeys';
import { geminiPacing } from '../geminiQueue';
import { prepareHumanizedText } from '../text/humanizedText';
import { pipelineCancellationError, pipelineWait, throwIfPipelineCancelled } from '../../lib/pipelineCancellation';
import { chunkTextForSpeech } from '../text/textChunking';
import { mergeWavBlobs } from '../../audio/wav/wavMerge';

export type CloudSpeechProgress = (current: number, total: number) => void;

export const MISSING_KEY_TO_GENERATE_MESSAGE = 'Configure uma chave da API Gemini antes de gerar o áudio.';
export const MISSING_KEY_TO_RESUME_MESSAGE = 'Configure uma chave da API Gemini antes de retomar a geração.';
export const MISSING_KEY_TO_RECREATE_MESSAGE = 'Configure uma chave da API Gemini antes de recriar a etapa.';
export const UNRESUMABLE_RECORD_MESSAGE =
  'Não foi possível retomar este áudio. Gere-o novamente para salvar as etapas.';
export const UNAVAILABLE_SEGMENT_MESSAGE =
  'Esta etapa não está disponível para recriação. Gere o áudio novamente para salvar as etapas.';
export const GENERATION_CANCELLED_MESSAGE = 'Geração cancelada. As etapas concluídas foram mantidas.';
export const RESUME_CANCELLED_MESSAGE = 'Retomada cancelada. As novas etapas concluídas foram mantidas.';
export const UNKNOWN_SEGMENT_FAILURE_MESSAGE = 'Falha desconhecida ao gerar esta etapa.';

// The key given for the whole operation (a project's own key for its
// voices), else the next one in rotation; blank is no key at all.
async function operationKey(apiKey: string | undefined, missingMessage: string): Promise<string> {
  const key = apiKey?.trim() ? apiKey : await nextGeminiKey();
  if (key.trim() === '') throw new Error(missingMessage);
  return key;
}

export function resolveDirectionPrompt(
  form: Pick<EmotionTtsForm, 'directionPromptId' | 'customDirectionPrompt'>,
): string {
  if (form.directionPromptId === 'custom') return form.customDirectionPrompt;
  if (form.directionPromptId === 'none') return '';
  return directionPresets.find((preset) => preset.id === form.directionPromptId)?.prompt ?? '';
}

function failureMessage(error: unknown): string {
  const message = error instanceof Error ? error.message : typeof error === 'string' ? error : '';
  return message.trim() === '' ? UNKNOWN_SEGMENT_FAILURE_MESSAGE : message;
}

// A cancellation always reaches the caller as an "AbortError", whatever
// reason the page aborted with.
const asThrown = (error: unknown, signal?: AbortSignal) =>
  isCancellation(error) || !signal?.aborted ? error : pipelineCancellationError();

const releaseSegmentUrls = (segments: readonly CloudSegment[]) =>
  segments.forEach((segment) => URL.revokeObjectURL(segment.url));

interface ChunkRun {
  plan: readonly string[];
  // those already spoken, the first entries of the plan
  done: readonly CloudSegment[];
  model: string;
  voice: string;
  apiKey: string;
  directionPrompt: string;
  onProgress?: CloudSpeechProgress;
  signal?: AbortSignal;
}

interface ChunkRunResult {
  segments: CloudSegment[];
  created: CloudSegment[];
  failure?: { error: unknown };
}

async function speakChunks({
  plan,
  done,
  model,
  voice,
  apiKey,
  directionPrompt,
  onProgress,
  signal,
}: ChunkRun): Promise<ChunkRunResult> {
  const created: CloudSegment[] = [];
  try {
    for (let index = done.length; index < plan.length; index += 1) {
      throwIfPipelineCancelled(signal);
      onProgress?.(index + 1, plan.length);
      const started = Date.now();
      const blob = await synthesizeChunkWav({ text: plan[index], model, voice, apiKey, directionPrompt, signal });
      created.push({ index, text: plan[index], blob, url: URL.createObjectURL(blob) });
      if (index < plan.length - 1) await pipelineWait(started + geminiPacing.minIntervalMs - Date.now(), signal);
    }
    return { segments: [...done, ...created], created };
  } catch (error) {
    return { segments: [...done, ...created], created, failure: { error } };
  }
}

// The record of a run; the URLs the run made go with it when it cannot be built.
async function recordOfRun(
  run: ChunkRunResult,
  fields: Omit<CloudGenerationParts, 'segments' | 'recovery'>,
  recovery?: CloudRecovery,
): Promise<CloudGenerationRecord> {
  try {
    return await buildCloudGenerationRecord({ ...fields, segments: run.segments, recovery });
  } catch (error) {
    releaseSegmentUrls(run.created);
    throw error;
  }
}

export async function generateCloudSpeech(
  text: string,
  form: EmotionTtsForm,
  onProgress?: CloudSpeechProgress,
  signal?: AbortSignal,
  apiKey?: string,
  preparedText?: string,
): Promise<CloudGenerationRecord> {
  const key = await operationKey(apiKey, MISSING_KEY_TO_GENERATE_MESSAGE);
  let spoken = preparedText;
  if (spoken === undefined) {
    if (form.enableHumanization && form.enableCreativeAI) onProgress?.(0, 1);
    spoken = await prepareHumanizedText(text, form, signal, key);
  }
  const directionPrompt = resolveDirectionPrompt(form);
  const plan = chunkTextForSpeech(spoken).map((chunk) => chunk.text);
  const fields = {
    text: spoken,
    voice: form.voice,
    model: form.model,
    temperature: form.temperature,
    directionPrompt,
    // the record keeps a copy of the six fields, not the form
    humanization: form,
  };
  const run = await speakChunks({
    plan,
    done: [],
    model: form.model,
    voice: form.voice,
    apiKey: key,
    directionPrompt,
    onProgress,
    signal,
  });
  if (!run.failure) return recordOfRun(run, fields);
  const { error } = run.failure;
  if (run.segments.length === 0) throw asThrown(error, signal);
  const errorMessage = isCancellation(error, signal) ? GENERATION_CANCELLED_MESSAGE : failureMessage(error);
  return recordOfRun(run, fields, { segmentPlan: plan, failedSegmentIndex: run.segments.length, errorMessage });
}

// The shape a partial record must keep to be resumed: records read back
// from storage may have lost it.
function isResumable(record: CloudGenerationRecord): record is CloudGenerationRecord & { recovery: CloudRecovery } {
  const { recovery, segments } = record;
  if (!recovery || !Array.isArray(recovery.segmentPlan) || !Array.isArray(segments)) return false;
  const { failedSegmentIndex, segmentPlan } = recovery;
  return (
    failedSegmentIndex >= 0 &&
    failedSegmentIndex < segmentPlan.length &&
    segments.length === failedSegmentIndex &&
    segments.every((segment, position) => segment.index === position)
  );
}

export async function resumeCloudSpeech(
  record: CloudGenerationRecord,
  onProgress?: CloudSpeechProgress,
  signal?: AbortSignal,
  apiKey?: string,
): Promise<CloudGenerationRecord> {
  if (!isResumable(record)) throw new Error(UNRESUMABLE_RECORD_MESSAGE);
  const key = await operationKey(apiKey, MISSING_KEY_TO_RESUME_MESSAGE);
  const { segmentPlan } = record.recovery;
  const { id, createdAt, text, voice, model, temperature, directionPrompt, humanization } = record;
  const fields = { id, createdAt, text, voice, model, temperature, directionPrompt, humanization };
  const run = await speakChunks({
    plan: segmentPlan,
    done: record.segments,
    model,
    voice,
    apiKey: key,
    directionPrompt,
    onProgress,
    signal,
  });
  if (!run.failure) return recordOfRun(run, fields);
  const { error } = run.failure;
  const cancelled = isCancellation(error, signal);
  if (run.created.length === 0) {
    if (cancelled) throw asThrown(error, signal);
    return { ...record, recovery: { ...record.recovery, errorMessage: failureMessage(error) } };
  }
  const errorMessage = cancelled ? RESUME_CANCELLED_MESSAGE : failureMessage(error);
  return recordOfRun(run, fields, { segmentPlan, failedSegmentIndex: run.segments.length, errorMessage });
}

export async function recreateCloudSegment(
  record: CloudGenerationRecord,
  index: number,
  onProgress?: CloudSpeechProgress,
  signal?: AbortSignal,
  apiKey?: string,
): Promise<CloudGenerationRecord> {
  const position = Array.isArray(record.segments)
    ? record.segments.findIndex((segment) => segment.index === index)
    : -1;
  if (position < 0) throw new Error(UNAVAILABLE_SEGMENT_MESSAGE);
  const key = await operationKey(apiKey, MISSING_KEY_TO_RECREATE_MESSAGE);
  onProgress?.(index + 1, record.segments.length);
  const old = record.segments[position];
  let blob: Blob;
  try {
    blob = await synthesizeChunkWav({
      text: old.text,
      model: record.model,
      voice: record.voice,
      apiKey: key,
      directionPrompt: record.directionPrompt,
      signal,
    });
  } catch (error) {
    throw asThrown(error, signal);
  }
  const segment: CloudSegment = { ...old, blob, url: URL.createObjectURL(blob) };
  const segments = record.segments.map((each, at) => (at === position ? segment : each));
  let merged: Blob;
  try {
    merged = await mergeWavBlobs(segments.map((each) => each.blob));
  } catch (error) {
    releaseSegmentUrls([segment]);
    throw error;
  }
  return { ...record, blob: merged, url: URL.createObjectURL(merged), segments };
}
