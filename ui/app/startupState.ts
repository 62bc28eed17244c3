import { isRuntimeDownloadRunning, type BackendStartupStatus, type RuntimeDownloadProgress } from './backendStartup';
import type { StartupIssue } from '../lib/startupIssues';

// The backend start is under way: the boot's record reads "starting" or
// (until its clearing) "ready", a retry runs, or a download runs.
export function isStartupActive(
  status: BackendStartupStatus | null,
  retrying: boolean,
  progress: RuntimeDownloadProgress | null,
): boolean {
  return status?.status === 'starting' || status?.status === 'ready' || retrying || isRuntimeDownloadRunning(progress);
}

// A start-up issue is held, or the backend is known offline while nothing is
// starting it.
export function isStartupError(
  issue: StartupIssue | null,
  backendOnline: boolean | null,
  startupActive: boolean,
): boolean {
  return issue !== null || (backendOnline === false && !startupActive);
}

export interface RuntimeDownloadFigures {
  downloaded: number;
  total: number;
  // 0 to 100; 0 while the total is unknown
  percent: number;
}

const count = (value: unknown) => (typeof value === 'number' && Number.isFinite(value) ? value : 0);

export function runtimeDownloadFigures(progress: RuntimeDownloadProgress | null): RuntimeDownloadFigures {
  const downloaded = count(progress?.downloaded_bytes);
  const total = count(progress?.total_bytes);
  const percent = total > 0 ? Math.min(100, Math.max(0, (downloaded / total) * 100)) : 0;
  return { downloaded, total, percent };
}
