// The backend's model and device endpoints as the shell calls them. A failed
// answer becomes an error whose message is the backend's `detail` or
// "HTTP {status}"; a body that cannot be read becomes an error without a
// message, so that the caller's own text is shown.

import type { BackendClient } from '../lib/backendClient';
import { readReplyJsonOrEmpty, readReplyObject, replyDetail } from '../lib/backendReplies';
import {
  readBackendErrorBody,
  readDeviceInfo,
  readModelDownloadProgress,
  readModelStatus,
  type DeviceInfo,
  type ModelDownloadProgress,
  type ModelStatus,
} from '../lib/backendRecords';
import { asObject } from '../lib/jsonValues';
import type { LoadAnswer } from './modelSwitch';

async function readBody<T>(response: Response, read: (body: unknown) => T | null): Promise<T> {
  let value: T | null = null;
  try {
    value = read(await readReplyObject(response));
  } catch {
    // an unreadable body is told apart by the missing message below
  }
  if (value === null) throw new Error('');
  return value;
}

async function failure(response: Response): Promise<Error> {
  return new Error(replyDetail(await readReplyJsonOrEmpty(response)) || `HTTP ${response.status}`);
}

const post = (client: BackendClient, path: string, query: Record<string, string>) =>
  client.fetch(`${path}?${new URLSearchParams(query)}`, { method: 'POST' });

export async function fetchModelStatus(client: BackendClient): Promise<ModelStatus> {
  const response = await client.fetch('/model/status');
  if (!response.ok) throw new Error(`HTTP ${response.status}`);
  return readBody(response, readModelStatus);
}

// One download request: `profile` (with `force`) or `profiles` joined by ",".
export async function requestModelDownload(
  client: BackendClient,
  query: Record<string, string>,
): Promise<ModelDownloadProgress> {
  const response = await post(client, '/model/download', query);
  if (!response.ok) throw await failure(response);
  return readBody(response, readModelDownloadProgress);
}

export async function requestModelSelect(client: BackendClient, profile: string, ggmlBackend: string): Promise<void> {
  const response = await post(client, '/model/select', { profile, ggml_backend: ggmlBackend });
  if (!response.ok) throw await failure(response);
}

export async function requestModelLoad(
  client: BackendClient,
  profile: string,
  ggmlBackend: string,
): Promise<LoadAnswer> {
  const response = await post(client, '/model/load', { profile, ggml_backend: ggmlBackend, force_reload: 'true' });
  if (response.ok) return { ok: true, status: response.status };
  const { detail } = readBackendErrorBody(await readReplyJsonOrEmpty(response));
  const text = typeof detail === 'string' ? detail : detail?.message;
  return { ok: false, status: response.status, detail: text || undefined };
}

// null for an answer with a failure status.
export async function readModelDownloadProgressReply(client: BackendClient): Promise<ModelDownloadProgress | null> {
  const response = await client.fetch('/model/download/progress');
  if (!response.ok) return null;
  return readBody(response, readModelDownloadProgress);
}

export type DeviceSwitchOutcome = { ok: true; device: DeviceInfo | null } | { ok: false; message: string };

export async function requestDeviceSwitch(client: BackendClient, cudaIndex: number): Promise<DeviceSwitchOutcome> {
  let response: Response;
  try {
    response = await post(client, '/device/switch', { target: 'cuda', index: String(cudaIndex) });
  } catch {
    return { ok: false, message: 'Falha de conexão ao trocar dispositivo.' };
  }
  const body = await readReplyJsonOrEmpty(response);
  if (!response.ok) return { ok: false, message: replyDetail(body) || 'Falha ao trocar dispositivo.' };
  return { ok: true, device: readDeviceInfo(asObject(body)?.device) };
}
