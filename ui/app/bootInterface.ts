// The interface's start: inside the desktop host, the subscription to the
// host's download progress, then the one backend start of the page load.

import { beginBootStart, publishBackendAddress, settleBootStart, type StartBackendReply } from '../lib/backendAddress';
import {
  isRuntimeDownloadRunning,
  publishBackendCodeVersion,
  publishRuntimeDownloadProgress,
  publishStartupIssue,
  publishStartupStatus,
  readStoredRuntimeDownloadProgress,
  RUNTIME_DOWNLOAD_PROGRESS_EVENT,
  startupErrorText,
  startupStatus,
  storedRecord,
  type RuntimeDownloadProgress,
} from './backendStartup';
import { invoke, isInsideDesktopHost, listen } from '../lib/hostBridge';
import { classifyStartupError } from '../lib/startupIssues';
import { BACKEND_RUNTIME_DOWNLOAD_PROGRESS_KEY, BACKEND_STARTUP_STATUS_KEY } from '../lib/storageKeys';

export const READY_STATUS_CLEAR_MS = 4_000;
export const COMPLETED_PROGRESS_CLEAR_MS = 2_500;

let progressSubscriptionAttempted = false;

// A record is cleared only if nothing newer replaced it meanwhile.
function clearStoredUnlessReplaced(key: string, status: string, clear: () => void): void {
  const record = storedRecord(key);
  if (record === undefined || record === null || record.status === status) clear();
}

export async function subscribeRuntimeDownloadProgress(): Promise<void> {
  if (progressSubscriptionAttempted || !isInsideDesktopHost()) return;
  progressSubscriptionAttempted = true;
  try {
    await listen<RuntimeDownloadProgress | null>(RUNTIME_DOWNLOAD_PROGRESS_EVENT, ({ payload }) => {
      publishRuntimeDownloadProgress(payload);
      if (payload?.status !== 'completed') return;
      setTimeout(
        () =>
          clearStoredUnlessReplaced(BACKEND_RUNTIME_DOWNLOAD_PROGRESS_KEY, 'completed', () =>
            publishRuntimeDownloadProgress(null),
          ),
        COMPLETED_PROGRESS_CLEAR_MS,
      );
    });
  } catch (error) {
    console.warn('[Morvane] Falha ao escutar progresso do runtime backend:', error);
  }
}

// The host never reports a failed download as such: a start that ends while
// a download record still reads as running would leave "preparing" shown
// for the rest of the session and at every later start.
function settleLeftoverProgress(failure: string | null): void {
  const leftover = readStoredRuntimeDownloadProgress();
  if (!isRuntimeDownloadRunning(leftover)) return;
  publishRuntimeDownloadProgress(
    failure === null
      ? null
      : { ...leftover!, status: 'error', message: `Falha ao baixar/preparar backend local: ${failure}` },
  );
}

export async function bootInterface(): Promise<void> {
  if (!isInsideDesktopHost()) return;
  // Before the first await, so that no poll of the page goes out first.
  beginBootStart();
  await subscribeRuntimeDownloadProgress();
  publishStartupStatus(startupStatus('starting'));
  try {
    // No time-out here: a start that downloads the runtime takes minutes.
    const reply = await invoke<StartBackendReply>('start_backend');
    publishBackendAddress(reply);
    publishBackendCodeVersion(reply.backend_code_version);
    publishStartupIssue(null);
    publishStartupStatus(startupStatus('ready'));
    settleLeftoverProgress(null);
    setTimeout(
      () => clearStoredUnlessReplaced(BACKEND_STARTUP_STATUS_KEY, 'ready', () => publishStartupStatus(null)),
      READY_STATUS_CLEAR_MS,
    );
    console.info(`[Morvane] Backend local iniciado (${reply.source}) em ${reply.base_url}`);
  } catch (error) {
    const text = startupErrorText(error);
    publishStartupIssue(classifyStartupError(text));
    publishStartupStatus(startupStatus('failed'));
    settleLeftoverProgress(text);
    console.error('[Morvane] Falha ao iniciar backend local:', error);
  } finally {
    settleBootStart();
  }
}
