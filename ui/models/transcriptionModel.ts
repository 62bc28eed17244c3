// The speech-recognition model that the backend downloads on demand: its
// state, the download and the wait for it, and the short texts the user
// reads in place of the backend's technical ones.

import type { BackendClient } from '../lib/backendClient';
import { readReplyJson, readReplyJsonOrEmpty, replyDetail } from '../lib/backendReplies';
import { readTranscriptionModelStatus, type TranscriptionModelStatus } from '../lib/backendRecords';
import { sleepFor } from './modelSwitch';

export const TRANSCRIPTION_FAILURE_TEXT =
  'Não foi possível preparar a transcrição local. Verifique sua conexão e tente novamente.';
export const TRANSCRIPTION_PROGRESS_TEXT = 'Baixando recurso de transcrição local...';
export const TRANSCRIPTION_UNVALIDATED_TEXT =
  'A transcrição foi baixada, mas a validação não terminou. Use Preparar transcrição para reparar esta etapa.';
export const TRANSCRIPTION_TIMEOUT_TEXT = 'O preparo da transcrição local excedeu o tempo limite. Tente novamente.';

// Texts that name a URL, a cache folder or a model never reach the user.
const TECHNICAL_MARKS = [
  'urlerror',
  'http://',
  'https://',
  'cache_dir',
  'whisper',
  'openai/',
  'modelo de transcricao',
  'model',
];

const isHidden = (text: string) => {
  const lower = text.trim().toLowerCase();
  return lower === '' || TECHNICAL_MARKS.some((mark) => lower.includes(mark));
};

export function filterTranscriptionMessage(text: string): string {
  return isHidden(text) ? TRANSCRIPTION_FAILURE_TEXT : text.trim();
}

const BUSY_STATUSES = ['queued', 'downloading', 'validating', 'installing'];

export const transcriptionStatusOf = (status: TranscriptionModelStatus | null) => status?.status.toLowerCase() ?? '';
export const isTranscriptionBusy = (status: TranscriptionModelStatus | null) =>
  BUSY_STATUSES.includes(transcriptionStatusOf(status));
export const isTranscriptionFailed = (status: TranscriptionModelStatus | null) =>
  transcriptionStatusOf(status) === 'error';
export const transcriptionNeedsAction = (status: TranscriptionModelStatus | null) => status?.installed !== true;

export function transcriptionButtonLabel(status: TranscriptionModelStatus | null): string {
  if (isTranscriptionBusy(status)) return 'Preparando transcrição';
  if (isTranscriptionFailed(status)) return 'Tentar novamente';
  return 'Preparar transcrição';
}

export function transcriptionPercent(status: TranscriptionModelStatus | null): number {
  if (!status) return 0;
  let percent = 0;
  if (status.total_bytes > 0) percent = (status.downloaded_bytes / status.total_bytes) * 100;
  else if (status.files_total > 0) percent = (status.files_completed / status.files_total) * 100;
  return Number.isFinite(percent) ? Math.min(100, Math.max(0, percent)) : 0;
}

const failureText = (status: TranscriptionModelStatus) => filterTranscriptionMessage(status.error || status.message);

// A status that is not a failure reads as progress: a technical progress
// text becomes the progress text, never the failure text.
export function describeTranscriptionStatus(status: TranscriptionModelStatus | null): string {
  if (!status) return 'Preparando transcrição local...';
  if (isTranscriptionFailed(status)) return failureText(status);
  const text = isHidden(status.message) ? TRANSCRIPTION_PROGRESS_TEXT : status.message.trim();
  if (!(status.files_total > 0)) return text;
  return `${text} (${Math.min(status.files_completed, status.files_total)}/${status.files_total} arquivos)`;
}

async function failedReplyText(response: Response): Promise<string> {
  return filterTranscriptionMessage(replyDetail(await readReplyJsonOrEmpty(response)) || `HTTP ${response.status}`);
}

export async function readTranscriptionStatus(client: BackendClient): Promise<TranscriptionModelStatus> {
  const response = await client.fetchWithLocalFallback('/transcription/model/status');
  if (!response.ok) throw new Error(await failedReplyText(response));
  let body: unknown;
  try {
    body = await readReplyJson(response);
  } catch {
    throw new Error(TRANSCRIPTION_FAILURE_TEXT);
  }
  return readTranscriptionModelStatus(body);
}

export async function requestTranscriptionDownload(client: BackendClient): Promise<TranscriptionModelStatus> {
  const response = await client.fetchWithLocalFallback('/transcription/model/download', { method: 'POST' });
  if (!response.ok) throw new Error(await failedReplyText(response));
  return readTranscriptionModelStatus(await readReplyJsonOrEmpty(response));
}

export interface TranscriptionWait {
  sleep?: (ms: number) => Promise<void>;
  intervalMs?: number;
  maxWaits?: number;
}

// Makes the model ready, or fails with the text to show. Every status read
// or received goes to `onStatus`.
export async function prepareTranscriptionModel(
  client: BackendClient,
  onStatus: (status: TranscriptionModelStatus) => void,
  { sleep = sleepFor, intervalMs = 1200, maxWaits = 1250 }: TranscriptionWait = {},
): Promise<TranscriptionModelStatus> {
  const first = await readTranscriptionStatus(client);
  onStatus(first);
  if (first.installed) return first;
  if (!isTranscriptionBusy(first)) onStatus(await requestTranscriptionDownload(client));
  for (let wait = 0; wait < maxWaits; wait += 1) {
    await sleep(intervalMs);
    const status = await readTranscriptionStatus(client);
    onStatus(status);
    if (status.installed) return status;
    if (transcriptionStatusOf(status) === 'completed') throw new Error(TRANSCRIPTION_UNVALIDATED_TEXT);
    if (isTranscriptionFailed(status)) throw new Error(failureText(status));
  }
  throw new Error(TRANSCRIPTION_TIMEOUT_TEXT);
}

const signatureOf = (status: TranscriptionModelStatus) =>
  JSON.stringify([
    status.status,
    status.installed,
    status.downloaded_bytes,
    status.total_bytes,
    status.files_completed,
    status.files_total,
    status.message,
    status.error,
  ]);

export function sameTranscriptionStatus(a: TranscriptionModelStatus | null, b: TranscriptionModelStatus): boolean {
  return a !== null && signatureOf(a) === signatureOf(b);
}

// The synthetic status that stands for a failure of the interface's own
// requests, so that the panels and the stage show it.
export function failedTranscriptionStatus(text: string): TranscriptionModelStatus {
  return {
    status: 'error',
    installed: false,
    downloaded_bytes: 0,
    total_bytes: 0,
    files_completed: 0,
    files_total: 0,
    message: text,
    error: text,
  };
}
