// Whether the selected model can run a generation now. The check reads the
// backend's model status; it never loads a model.

import type { BackendClient } from '../lib/backendClient';
import { readReplyObject } from '../lib/backendReplies';
import { readModelStatus, type ModelStatus } from '../lib/backendRecords';
import { getModelProfileLabel } from '../lib/modelProfiles';
import { isDownloadActive, profileReadiness } from './modelState';

export interface ModelReadiness {
  ok: boolean;
  message?: string;
  shouldOpenModelSetup?: boolean;
}

export const BACKEND_UNREACHABLE_MESSAGE =
  'Nao foi possivel acessar o backend local. Aguarde ele ficar pronto e tente novamente.';

const READY: ModelReadiness = { ok: true };

export function readinessOf(status: ModelStatus, profile: string): ModelReadiness {
  const { installed, runnable } = profileReadiness(status, profile);
  const label = getModelProfileLabel(profile);
  if (installed && runnable) {
    return status.loading
      ? { ok: false, message: 'Modelo de voz ainda esta carregando. Tente novamente em alguns segundos.' }
      : READY;
  }
  if (installed) {
    const detail = status.profiles?.[profile]?.detail;
    return { ok: false, message: detail || 'Este modelo ainda nao e compativel com esta build.' };
  }
  if (isDownloadActive(status.download)) {
    return {
      ok: false,
      message: `Modelo (${label}) ainda esta sendo preparado. Aguarde o download terminar.`,
      shouldOpenModelSetup: true,
    };
  }
  return { ok: false, message: `Modelo (${label}) nao encontrado no cliente.`, shouldOpenModelSetup: true };
}

// One status read for the check: the status, `failed` for an answer with a
// failure status (the generation then goes ahead and the backend's answer to
// it decides), or `unreachable` when no readable answer came.
export type ReadinessStatusRead =
  { kind: 'status'; status: ModelStatus } | { kind: 'failed' } | { kind: 'unreachable' };

export async function readStatusForReadiness(client: BackendClient): Promise<ReadinessStatusRead> {
  try {
    const response = await client.fetch('/model/status');
    if (!response.ok) return { kind: 'failed' };
    return { kind: 'status', status: readModelStatus(await readReplyObject(response)) };
  } catch {
    return { kind: 'unreachable' };
  }
}

// The check as the page runs it: `apply` brings the page's model state in
// line with the status read; the result is for the profile selected when the
// check began. It never raises.
export async function checkModelReadiness(
  client: BackendClient,
  profile: string,
  apply: (status: ModelStatus) => void,
): Promise<ModelReadiness> {
  const read = await readStatusForReadiness(client);
  if (read.kind === 'unreachable') return { ok: false, message: BACKEND_UNREACHABLE_MESSAGE };
  if (read.kind === 'failed') return READY;
  apply(read.status);
  return readinessOf(read.status, profile);
}
