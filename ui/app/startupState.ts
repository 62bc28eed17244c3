import { isRuntimeDownloadRunning, type BackendStartupStatus, type RuntimeDownloadProgress } from '../lib/backendStartup';

// The backend start is under way: the boot's record reads "starting" or
// (until its clearing) "ready", a retry runs, or a download runs.
export function isStartupActive(
  status: BackendStartupStatus | null,
  retrying: boolean,
  progress: RuntimeDownloadProgress | null,
): boolean {
  return status?.status === 'starting' || status?.status === 'ready' || retrying || isRuntimeDownloadRunning(progress);
}
