// One piece of text to 16-bit PCM speech with one call to the Gemini API:
// the interactions form for the preview and 3.8 models, generate content for
// the others (and as the preview model's fallback). Every request goes
// through the global queue; nothing is retried here.

import { REDACTED } from '../lib/secretRedaction';
import { geminiApiUrl, geminiHeaders } from './geminiApi';
import { enqueueGeminiRequest } from './geminiQueue';

export const geminiTtsPreviewModel = 'gemini-3.1-flash-tts-preview';
export const gemini38TtsModels = ['gemini-3.8-flash-tts', 'gemini-3.8-flash-lite-tts'] as const;
const DEFAULT_SAMPLE_RATE = 24_000;
const MAX_AUDIO_DEPTH = 6;
const FALLBACK_STATUSES = new Set([404, 405, 501]);

export const GEMINI_NETWORK_MESSAGE = 'Nao foi possivel conectar ao Gemini. Verifique sua conexao e tente novamente.';
const NO_AUDIO_MESSAGE = 'A resposta do Gemini nao contem audio PCM.';
const BAD_PCM_MESSAGE = 'O audio retornado pelo Gemini nao e PCM16 valido.';

export class GeminiTtsRequestError extends Error {
  override name = 'GeminiTtsRequestError';
  constructor(
    message: string,
    readonly statusCode: number,
    readonly status?: string,
    readonly retryDelayMs?: number,
  ) {
    super(message);
  }
}

export type GeminiSpeechSource = 'interactions' | 'generateContent';

export interface GeminiSpeechResult {
  pcm16: Int16Array;
  sampleRate: number;
  source: GeminiSpeechSource;
}

export interface GeminiSpeechRequest {
  apiKey: string;
  model: string;
  text: string;
  voice: string;
  style?: string;
  signal?: AbortSignal;
}

type JsonObject = Record<string, unknown>;
const isObject = (value: unknown): value is JsonObject =>
  typeof value === 'object' && value !== null && !Array.isArray(value);
const nonEmptyText = (value: unknown): value is string => typeof value === 'string' && value !== '';

export function normalizeGeminiModelId(model: string): string {
  return model.trim().replace(/^models\//, '');
}

export function isGemini38TtsModel(model: string): boolean {
  return (gemini38TtsModels as readonly string[]).includes(model);
}

export function usesInteractionsApi(model: string): boolean {
  return model === geminiTtsPreviewModel || isGemini38TtsModel(model);
}

// Key order matters to the API's readers and to our tests: built in order.
export function buildInteractionsSpeechBody(model: string, text: string, voice: string, style?: string): JsonObject {
  const trimmedStyle = style?.trim() ?? '';
  const is38 = isGemini38TtsModel(model);
  const content: JsonObject = { type: 'text', text };
  if (trimmedStyle !== '') content.annotations = [{ type: 'speech_metadata', style: trimmedStyle }];
  return {
    model,
    input: is38 ? [{ type: 'user_input', content: [content] }] : text,
    response_format: is38
      ? { type: 'audio', mime_type: 'audio/l16', sample_rate: DEFAULT_SAMPLE_RATE }
      : { type: 'audio' },
    generation_config: { speech_config: [{ voice }] },
  };
}

export function buildGenerateContentSpeechBody(text: string, voice: string): JsonObject {
  return {
    contents: [{ parts: [{ text }] }],
    generationConfig: {
      responseModalities: ['AUDIO'],
      speechConfig: { voiceConfig: { prebuiltVoiceConfig: { voiceName: voice } } },
    },
  };
}

// "1.5s" → 1,500 and "2.0001s" → 2,001 (up to the next whole millisecond),
// "750ms" → 750; anything else gives nothing. Worked in whole digits, so
// that "1.1s" is 1,100 and not one more.
export function parseRetryDelay(value: unknown): number | undefined {
  if (typeof value !== 'string') return undefined;
  const millis = /^(\d+)ms$/.exec(value);
  if (millis) return Number(millis[1]);
  const seconds = /^(\d+)(?:\.(\d+))?s$/.exec(value);
  if (!seconds) return undefined;
  const fraction = seconds[2] ?? '';
  const partial = /[1-9]/.test(fraction.slice(3)) ? 1 : 0;
  return Number(seconds[1]) * 1000 + Number(fraction.slice(0, 3).padEnd(3, '0')) + partial;
}

function parseJsonOrEmpty(text: string): unknown {
  try {
    return JSON.parse(text);
  } catch {
    return {};
  }
}

// An API message that quotes the key would carry it into the page.
export function withoutKey(message: string, apiKey: string): string {
  return apiKey === '' ? message : message.split(apiKey).join(REDACTED);
}

export function readGeminiTtsError(httpStatus: number, bodyText: string, apiKey = ''): GeminiTtsRequestError {
  const body = parseJsonOrEmpty(bodyText);
  const error = isObject(body) && isObject(body.error) ? body.error : {};
  const apiMessage = typeof error.message === 'string' ? error.message.trim() : '';
  const details = Array.isArray(error.details) ? error.details : [];
  const retryDelayMs = details
    .map((detail) => (isObject(detail) ? parseRetryDelay(detail.retryDelay) : undefined))
    .find((delay) => delay !== undefined);
  return new GeminiTtsRequestError(
    apiMessage !== '' ? withoutKey(apiMessage, apiKey) : `Gemini retornou HTTP ${httpStatus}.`,
    httpStatus,
    typeof error.status === 'string' ? error.status : undefined,
    retryDelayMs,
  );
}

// Every text of the answer that a message carries is filtered as the API's
// own error message is: an answer may quote the key it was sent.
export function assertGeminiCompletion(answer: unknown, source: GeminiSpeechSource, apiKey = ''): void {
  const root = isObject(answer) ? answer : {};
  const answerText = (value: unknown) => (typeof value === 'string' ? withoutKey(value, apiKey) : '');
  if (source === 'interactions') {
    const interaction = isObject(root.interaction) ? root.interaction : root;
    const status = answerText(interaction.status).toLowerCase();
    if (status === 'completed') return;
    const errors = Array.isArray(interaction.errors) ? interaction.errors : [];
    const detail = errors.map((entry) => (isObject(entry) ? entry.message : undefined)).find(nonEmptyText);
    throw new GeminiTtsRequestError(
      `O Gemini não confirmou a conclusão deste bloco (status: ${status || 'ausente'}); ele não será salvo como concluído.` +
        (detail ? ` Detalhes: ${answerText(detail)}` : ''),
      200,
      status ? status.toUpperCase() : 'MISSING_STATUS',
    );
  }
  const candidates = Array.isArray(root.candidates) ? root.candidates : [];
  const first = isObject(candidates[0]) ? candidates[0] : {};
  const reason = answerText(first.finishReason);
  if (reason === 'STOP') return;
  throw new GeminiTtsRequestError(
    `O Gemini encerrou este bloco sem confirmar a conclusão (${reason || 'ausente'}); o áudio não será salvo como concluído.`,
    200,
    reason || 'MISSING_FINISH_REASON',
  );
}

export interface FoundAudio {
  // every audio part of the answer's first audio list, in order
  data: string[];
  sampleRate?: number;
}

interface AudioPart {
  data: string;
  // the audio type without its rate, in one spelling
  type: string;
  sampleRate?: number;
}

// Speech is sampled at a whole rate in this range; any other rate would size
// the samples' memory or the WAV's head on the answer's word.
const MIN_SPEECH_RATE = 8_000;
const MAX_SPEECH_RATE = 192_000;

function speechRate(rate: unknown): number {
  if (typeof rate === 'number' && Number.isInteger(rate) && rate >= MIN_SPEECH_RATE && rate <= MAX_SPEECH_RATE)
    return rate;
  throw new Error(BAD_PCM_MESSAGE);
}

// "audio/L16; codec=pcm; rate=24000": the type and its other parameters in
// lower case without spaces, and the rate apart.
function parseAudioType(text: string): { type: string; rate?: number } {
  const [essence, ...parameters] = text.split(';').map((piece) => piece.trim().toLowerCase());
  let rate: number | undefined;
  const others: string[] = [];
  for (const parameter of parameters) {
    const [name, value = ''] = parameter.split('=', 2).map((piece) => piece.trim());
    if (name === 'rate') rate ??= /^\d+$/.test(value) ? Number(value) : Number.NaN;
    else if (name !== '') others.push(`${name}=${value}`);
  }
  return { type: [essence, ...others.sort()].join(';'), rate };
}

// A rate named by a field or by the type must be speech (the field's counts
// first); a part that names none is left to the answer's rate.
function partOf(holder: JsonObject, data: string): AudioPart {
  const typeText =
    [holder.mimeType, holder.mime_type].find((entry): entry is string => typeof entry === 'string') ?? '';
  const { type, rate } = parseAudioType(typeText);
  const named = [holder.sample_rate, holder.sampleRate, rate].filter((entry) => entry !== undefined && entry !== null);
  return { data, type, sampleRate: named.map(speechRate)[0] };
}

// The audio the object itself holds, by the tests in their order.
function audioPartOf(value: unknown): AudioPart | undefined {
  if (!isObject(value)) return undefined;
  if (isObject(value.inlineData) && nonEmptyText(value.inlineData.data))
    return partOf(value.inlineData, value.inlineData.data);
  if (typeof value.type === 'string' && value.type.toLowerCase() === 'audio' && nonEmptyText(value.data))
    return partOf(value, value.data);
  const audio = [value.output_audio, value.outputAudio].find((entry) => isObject(entry) && nonEmptyText(entry.data)) as
    JsonObject | undefined;
  return audio ? partOf(audio, audio.data as string) : undefined;
}

// A part without a rate is at the answer's: the first part's, or the default.
function sameAudio(part: AudioPart, first: AudioPart): boolean {
  const answerRate = first.sampleRate ?? DEFAULT_SAMPLE_RATE;
  return part.type === first.type && (part.sampleRate ?? answerRate) === answerRate;
}

const AUDIO_CONTAINERS = ['interaction', 'output', 'outputs', 'steps', 'content', 'parts', 'candidates'] as const;

// Depth first, the first hit wins; a hit in a list (a candidate's parts, an
// output's blocks) takes with it every later audio item of that list of the
// same audio type, since the API may split one answer's audio.
export function findResponseAudio(value: unknown, depth = 0): FoundAudio | undefined {
  if (depth > MAX_AUDIO_DEPTH || !isObject(value)) return undefined;
  const own = audioPartOf(value);
  if (own) return { data: [own.data], sampleRate: own.sampleRate };
  if (depth === MAX_AUDIO_DEPTH) return undefined;
  for (const key of AUDIO_CONTAINERS) {
    const inner = value[key];
    const items: unknown[] = Array.isArray(inner) ? inner : [inner];
    for (const [at, item] of items.entries()) {
      const first = audioPartOf(item);
      if (first) {
        const parts = items
          .slice(at)
          .map(audioPartOf)
          .filter((part): part is AudioPart => part !== undefined && sameAudio(part, first));
        return { data: parts.map((part) => part.data), sampleRate: first.sampleRate };
      }
      const found = findResponseAudio(item, depth + 1);
      if (found) return found;
    }
  }
  return undefined;
}

// The parts' bytes are joined first: a sample may be split across two parts.
export function decodePcm16Base64(data: unknown): Int16Array {
  const parts: unknown[] = Array.isArray(data) ? data : [data];
  if (parts.length === 0 || !parts.every(nonEmptyText)) throw new Error(NO_AUDIO_MESSAGE);
  const binary = parts.map((part) => atob(part)).join('');
  if (binary.length === 0 || binary.length % 2 !== 0) throw new Error(BAD_PCM_MESSAGE);
  const samples = new Int16Array(binary.length / 2);
  for (let i = 0; i < samples.length; i++) {
    const value = binary.charCodeAt(2 * i) | (binary.charCodeAt(2 * i + 1) << 8);
    samples[i] = value >= 0x8000 ? value - 0x10000 : value;
  }
  return samples;
}

interface Answer {
  ok: boolean;
  status: number;
  text: string;
}

// One request as a task of the queue. The body is read inside the task: a
// request whose answer still streams is still in flight. A request that
// cannot be sent is a network failure; an answer that breaks off while it is
// read fails with the platform's own error, which the pipelines retry.
function sendGeminiRequest(url: string, apiKey: string, body: JsonObject, signal?: AbortSignal): Promise<Answer> {
  return enqueueGeminiRequest(async () => {
    let response: Response;
    try {
      response = await fetch(url, {
        method: 'POST',
        headers: geminiHeaders(apiKey, true),
        body: JSON.stringify(body),
        signal,
      });
    } catch (error) {
      if (signal?.aborted || !(error instanceof TypeError)) throw error;
      throw new GeminiTtsRequestError(GEMINI_NETWORK_MESSAGE, 0, 'NETWORK');
    }
    return { ok: response.ok, status: response.status, text: await response.text() };
  }, signal);
}

export async function synthesizeGeminiSpeech({
  apiKey,
  model,
  text,
  voice,
  style,
  signal,
}: GeminiSpeechRequest): Promise<GeminiSpeechResult> {
  const modelId = normalizeGeminiModelId(model);
  const is38 = isGemini38TtsModel(modelId);
  const generateContent = () =>
    sendGeminiRequest(
      geminiApiUrl(`models/${modelId}:generateContent`),
      apiKey,
      buildGenerateContentSpeechBody(text, voice),
      signal,
    );

  let source: GeminiSpeechSource = usesInteractionsApi(modelId) ? 'interactions' : 'generateContent';
  let answer =
    source === 'interactions'
      ? await sendGeminiRequest(
          geminiApiUrl('interactions'),
          apiKey,
          buildInteractionsSpeechBody(modelId, text, voice, style),
          signal,
        )
      : await generateContent();
  if (!answer.ok && source === 'interactions' && !is38 && FALLBACK_STATUSES.has(answer.status)) {
    source = 'generateContent';
    answer = await generateContent();
  }
  if (!answer.ok) throw readGeminiTtsError(answer.status, answer.text, apiKey);

  const parsed: unknown = JSON.parse(answer.text);
  assertGeminiCompletion(parsed, source, apiKey);
  const audio = findResponseAudio(parsed);
  if (!audio) throw new Error(NO_AUDIO_MESSAGE);
  return {
    pcm16: decodePcm16Base64(audio.data),
    sampleRate: audio.sampleRate ?? DEFAULT_SAMPLE_RATE,
    source,
  };
}
