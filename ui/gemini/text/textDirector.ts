// The text director: one prompt to a Gemini text model through the paced
// queue, with retries of busy answers and a second model to fall back to.

import { asObject, parseJson, textOr } from '../../lib/jsonValues';
import { geminiApiUrl, geminiHeaders } from '../geminiApi';
import { geminiPacing, pacedGeminiRequest } from '../geminiQueue';
import { normalizeGeminiModelId, withoutKey } from '../geminiSpeech';
import { pipelineWait, throwIfPipelineCancelled } from '../../lib/pipelineCancellation';

export const textDirectorModels = Object.freeze(['gemini-3.5-flash-lite', 'gemini-3.1-flash-lite'] as const);
export const textDirectorRetryDelays = Object.freeze([1000, 2200] as const);

export const DIRECTOR_NO_TEXT_MESSAGE = 'A resposta do diretor Gemini nao contem texto.';

export class GeminiTextDirectorRequestError extends Error {
  readonly statusCode: number;
  readonly status?: string;

  constructor(message: string, statusCode: number, status?: string) {
    super(message);
    this.name = 'GeminiTextDirectorRequestError';
    this.statusCode = statusCode;
    this.status = status;
  }
}

// The API's first sentence, which says what went wrong without the advice after it.
export function readTextDirectorError(
  statusCode: number,
  bodyText: string,
  apiKey = '',
): GeminiTextDirectorRequestError {
  const error = asObject(asObject(parseJson(bodyText))?.error);
  const firstSentence = withoutKey(textOr(error?.message).split('.')[0], apiKey);
  const status = typeof error?.status === 'string' ? error.status : undefined;
  return new GeminiTextDirectorRequestError(
    firstSentence.trim() !== '' ? firstSentence : `Gemini retornou HTTP ${statusCode}.`,
    statusCode,
    status,
  );
}

const nonBlank = (value: unknown): value is string => typeof value === 'string' && value.trim() !== '';

export function extractDirectorText(answer: unknown): string {
  const body = asObject(answer);
  if (body === null) throw new Error(DIRECTOR_NO_TEXT_MESSAGE);
  if (nonBlank(body.output_text)) return body.output_text;
  if (nonBlank(body.outputText)) return body.outputText;
  const steps = Array.isArray(body.steps) ? body.steps.map(asObject) : [];
  const output = steps.findLast((step) => step?.type === 'model_output');
  const content = Array.isArray(output?.content) ? output.content.map(asObject) : [];
  const text = content
    .filter((part) => part?.type === 'text' && typeof part.text === 'string')
    .map((part) => part!.text as string)
    .join('')
    .trim();
  if (text === '') throw new Error(DIRECTOR_NO_TEXT_MESSAGE);
  return text;
}

export interface TextDirectorRequest {
  apiKey: string;
  model: string;
  prompt: string;
  signal?: AbortSignal;
}

export async function requestTextDirector({ apiKey, model, prompt, signal }: TextDirectorRequest): Promise<string> {
  const modelId = normalizeGeminiModelId(model);
  const response = await pacedGeminiRequest(
    () =>
      fetch(geminiApiUrl('interactions'), {
        method: 'POST',
        headers: geminiHeaders(apiKey, true),
        body: JSON.stringify({ model: modelId, input: prompt }),
        signal,
      }),
    `text-director:${modelId}`,
    geminiPacing.minIntervalMs,
    signal,
  );
  const bodyText = await response.text();
  if (!response.ok) throw readTextDirectorError(response.status, bodyText, apiKey);
  // the text is shown and spoken: an answer that quotes the key must not carry it there
  return withoutKey(extractDirectorText(parseJson(bodyText)), apiKey);
}

function isRetryable(error: unknown): boolean {
  return (
    error instanceof GeminiTextDirectorRequestError &&
    (error.statusCode === 503 ||
      error.statusCode === 429 ||
      error.status === 'UNAVAILABLE' ||
      error.status === 'RESOURCE_EXHAUSTED')
  );
}

export async function runTextDirector(prompt: string, apiKey: string, signal?: AbortSignal): Promise<string> {
  const attempts = textDirectorRetryDelays.length + 1;
  let lastError: unknown;
  for (const model of textDirectorModels) {
    for (let attempt = 0; attempt < attempts; attempt += 1) {
      throwIfPipelineCancelled(signal);
      try {
        return await requestTextDirector({ apiKey, model, prompt, signal });
      } catch (error) {
        if (!isRetryable(error)) throw error;
        lastError = error;
        if (attempt + 1 < attempts) await pipelineWait(textDirectorRetryDelays[attempt], signal);
      }
    }
  }
  throw lastError;
}
