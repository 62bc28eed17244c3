// Asking the backend to load another profile: wait for it to settle, ask
// for the load, wait again, and retry where the error says a retry can help.
// The effects are options, so that it runs against a fake clock and fake
// requests as well as against the backend.

import type { ModelStatus } from '../lib/backendRecords';
import { statusMatchesProfile } from './modelState';

export interface LoadAnswer {
  ok: boolean;
  status: number;
  detail?: string;
}

export interface SwitchOptions {
  readStatus: () => Promise<ModelStatus>;
  onStatus?: (status: ModelStatus) => void;
  requestLoad: () => Promise<LoadAnswer>;
  intervalMs?: number;
  timeoutMs?: number;
  now?: () => number;
  sleep?: (ms: number) => Promise<void>;
  retryDelayMs?: number;
  maxAttempts?: number;
}

export const SWITCH_TIMEOUT_MESSAGE = 'A troca do modelo demorou mais que o esperado. Tente novamente.';
const SWITCH_FAILED_MESSAGE = 'Nao foi possivel alternar o modelo agora.';

export const sleepFor = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

export function isProfileLoaded(status: ModelStatus, profile: string): boolean {
  return status.loaded && !status.loading && statusMatchesProfile(status, profile);
}

export function isRetryableLoadError(text: string): boolean {
  const lower = text.trim().toLowerCase();
  return lower.includes('[errno 22]') || lower.includes('invalid argument');
}

// What one wait for the backend to settle needs.
export type SettleOptions = Omit<SwitchOptions, 'requestLoad' | 'retryDelayMs' | 'maxAttempts'>;

type SettleSettings = Required<Omit<SettleOptions, 'onStatus'>> & Pick<SettleOptions, 'onStatus'>;

const withSettleDefaults = (options: SettleOptions): SettleSettings => ({
  intervalMs: 500,
  timeoutMs: 300_000,
  now: Date.now,
  sleep: sleepFor,
  ...options,
});

// Reads statuses until the profile is loaded or the backend stops loading.
export async function waitForSettledModel(profile: string, options: SettleOptions): Promise<ModelStatus> {
  const settings = withSettleDefaults(options);
  const deadline = settings.now() + settings.timeoutMs;
  for (;;) {
    const status = await settings.readStatus();
    settings.onStatus?.(status);
    if (isProfileLoaded(status, profile) || !status.loading) return status;
    if (settings.now() >= deadline) throw new Error(SWITCH_TIMEOUT_MESSAGE);
    await settings.sleep(settings.intervalMs);
  }
}

// The status in which the profile is loaded; fails with the message to show.
export async function switchModelProfile(profile: string, options: SwitchOptions): Promise<ModelStatus> {
  const settings = withSettleDefaults(options);
  const { requestLoad, retryDelayMs = 750, maxAttempts = 3 } = options;
  const first = await waitForSettledModel(profile, settings);
  if (isProfileLoaded(first, profile)) return first;
  let message = SWITCH_FAILED_MESSAGE;
  for (let attempt = 1; attempt <= maxAttempts; attempt += 1) {
    const last = attempt === maxAttempts;
    const answer = await requestLoad();
    if (answer.detail) message = answer.detail;
    if (!answer.ok) {
      if (answer.detail && isRetryableLoadError(answer.detail) && !last) {
        await settings.sleep(retryDelayMs);
        continue;
      }
      throw new Error(message);
    }
    const settled = await waitForSettledModel(profile, settings);
    if (isProfileLoaded(settled, profile)) return settled;
    const modelError = settled.last_model_error.trim();
    if (modelError) message = `Falha ao carregar modelo de voz. Detalhes: ${modelError}`;
    const retryable = isRetryableLoadError(modelError);
    if (last || (answer.status !== 202 && !retryable)) break;
    if (retryable) await settings.sleep(retryDelayMs);
  }
  throw new Error(message);
}
