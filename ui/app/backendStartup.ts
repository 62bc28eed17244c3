// The records of the backend start that the shell keeps: local-storage
// records that survive a reload, and one window event per record announcing
// every change.

import { asObject, parseJson } from '../lib/jsonValues';
import { readStoredText, removeStoredKey, tryWriteStoredText } from '../lib/localStore';
import type { StartupIssue } from '../lib/startupIssues';
import {
  announceChange,
  BACKEND_CODE_VERSION_KEY,
  BACKEND_RUNTIME_DOWNLOAD_PROGRESS_KEY,
  BACKEND_STARTUP_ISSUE_KEY,
  BACKEND_STARTUP_STATUS_KEY,
} from '../lib/storageKeys';

export const RUNTIME_DOWNLOAD_PROGRESS_EVENT = 'backend-runtime-download-progress';

export type StartupPhase = 'starting' | 'ready' | 'failed';

export interface BackendStartupStatus {
  status: StartupPhase;
  message: string;
  updated_at: string;
}

// Kept exactly as the host's event delivers it.
export interface RuntimeDownloadProgress {
  status: string;
  downloaded_bytes: number;
  total_bytes: number | null;
  message: string;
  source: string | null;
  artifact?: string;
}

const STARTUP_MESSAGES: Record<StartupPhase, string> = {
  starting: 'Iniciando Morvane...',
  ready: 'Carregando vozes...',
  failed: 'Nao foi possivel iniciar o backend local.',
};

export function startupStatus(status: StartupPhase): BackendStartupStatus {
  return { status, message: STARTUP_MESSAGES[status], updated_at: new Date().toISOString() };
}

// Writes or removes a record; a storage that refuses it is skipped.
function storeRecord(key: string, value: unknown): void {
  if (value === null) removeStoredKey(key);
  else tryWriteStoredText(key, JSON.stringify(value));
}

export function publishStartupStatus(status: BackendStartupStatus | null): void {
  storeRecord(BACKEND_STARTUP_STATUS_KEY, status);
  announceChange(BACKEND_STARTUP_STATUS_KEY, status);
}

export function publishBackendCodeVersion(version: string | null | undefined): void {
  const trimmed = typeof version === 'string' && version.trim() !== '' ? version.trim() : null;
  if (trimmed === null) removeStoredKey(BACKEND_CODE_VERSION_KEY);
  else tryWriteStoredText(BACKEND_CODE_VERSION_KEY, trimmed);
  announceChange(BACKEND_CODE_VERSION_KEY, trimmed);
}

export function publishRuntimeDownloadProgress(progress: RuntimeDownloadProgress | null | undefined): void {
  storeRuntimeDownloadProgress(progress ?? null);
  announceChange(BACKEND_RUNTIME_DOWNLOAD_PROGRESS_KEY, progress ?? null);
}

export function publishStartupIssue(issue: StartupIssue | null): void {
  storeRecord(BACKEND_STARTUP_ISSUE_KEY, issue);
  announceChange(BACKEND_STARTUP_ISSUE_KEY, issue);
}

export function storeRuntimeDownloadProgress(progress: RuntimeDownloadProgress | null): void {
  if (typeof window === 'undefined') return;
  storeRecord(BACKEND_RUNTIME_DOWNLOAD_PROGRESS_KEY, progress);
}

// The stored object of a record: null when absent, undefined when its text
// cannot be parsed into an object.
export function storedRecord(key: string): Record<string, unknown> | null | undefined {
  const text = readStoredText(key);
  if (text === null) return null;
  return asObject(parseJson(text)) ?? undefined;
}

const PHASES: readonly unknown[] = ['starting', 'ready', 'failed'];

export function readStoredStartupStatus(): BackendStartupStatus | null {
  if (typeof window === 'undefined') return null;
  const record = storedRecord(BACKEND_STARTUP_STATUS_KEY);
  return record && PHASES.includes(record.status) ? (record as unknown as BackendStartupStatus) : null;
}

export function readStoredRuntimeDownloadProgress(): RuntimeDownloadProgress | null {
  if (typeof window === 'undefined') return null;
  const record = storedRecord(BACKEND_RUNTIME_DOWNLOAD_PROGRESS_KEY);
  return record && record.status !== 'completed' ? (record as unknown as RuntimeDownloadProgress) : null;
}

export function startupErrorText(reason: unknown): string {
  if (reason instanceof Error) return reason.message;
  if (typeof reason === 'string') return reason;
  return 'Falha desconhecida ao iniciar backend local.';
}

// Statuses of a runtime or payload download that is still under way.
export function isRuntimeDownloadRunning(progress: RuntimeDownloadProgress | null): boolean {
  if (!progress) return false;
  const status = String(progress.status ?? '').toLowerCase();
  return status !== 'completed' && status !== 'error';
}
