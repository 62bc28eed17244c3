// The user's retry of the backend start, from the status panel and the
// preparation stages. One retry runs at a time.

import { useCallback, useRef, useState } from 'react';

import type { BackendClient } from '../lib/backendClient';
import { readReplyJson } from '../lib/backendReplies';
import { readHealthStatus, type HealthStatus } from '../lib/backendRecords';
import { publishBackendAddress, type StartBackendReply } from '../lib/backendAddress';
import type { RuntimeDownloadProgress } from './backendStartup';
import { invoke } from '../lib/hostBridge';
import { removeStoredKey } from '../lib/localStore';
import type { StartupIssue } from '../lib/startupIssues';
import { BACKEND_STARTUP_ISSUE_KEY } from '../lib/storageKeys';

export interface BackendStartRetryShell {
  client: BackendClient;
  latestProgress: () => RuntimeDownloadProgress | null;
  showProgress: (progress: RuntimeDownloadProgress | null) => void;
  setPageMessage: (message: string | null) => void;
  setBackendOnline: (online: boolean | null) => void;
  setStartupIssue: (issue: StartupIssue | null) => void;
  resetDiagnostics: () => void;
  refreshDiagnostics: () => Promise<void>;
  applyHealth: (health: HealthStatus) => void;
  openStatusPanel: () => void;
}

function retryFailureText(error: unknown): string {
  const text = error instanceof Error ? error.message : error === undefined || error === null ? '' : String(error);
  return text || 'erro desconhecido';
}

export function useBackendStartRetry(shell: BackendStartRetryShell) {
  const running = useRef(false);
  const [retrying, setRetrying] = useState(false);
  const latestShell = useRef(shell);
  latestShell.current = shell;

  const retryBackendStart = useCallback(async () => {
    if (running.current) return;
    running.current = true;
    setRetrying(true);
    const page = latestShell.current;
    const before = page.latestProgress();
    page.showProgress({
      status: 'starting',
      downloaded_bytes: before?.downloaded_bytes ?? 0,
      total_bytes: before?.total_bytes ?? null,
      message: before?.downloaded_bytes
        ? 'Retomando download do backend local.'
        : 'Preparando download do backend local.',
      source: before?.source ?? null,
    });
    page.setPageMessage(null);
    page.setBackendOnline(null);
    try {
      const reply = await invoke<StartBackendReply>('start_backend');
      publishBackendAddress(reply);
      removeStoredKey(BACKEND_STARTUP_ISSUE_KEY);
      page.setStartupIssue(null);
      page.resetDiagnostics();
      page.setBackendOnline(true);
      page.showProgress({
        status: 'completed',
        downloaded_bytes: before?.total_bytes ?? before?.downloaded_bytes ?? 0,
        total_bytes: before?.total_bytes ?? null,
        message: 'Backend local pronto.',
        source: before?.source ?? null,
      });
      const health = page.client.fetch('/health').then(async (response) => {
        if (response.ok) page.applyHealth(readHealthStatus(await readReplyJson(response)));
      });
      await Promise.allSettled([page.refreshDiagnostics(), health]);
    } catch (error) {
      const text = retryFailureText(error);
      const latest = page.latestProgress();
      page.setBackendOnline(false);
      page.showProgress({
        status: 'error',
        downloaded_bytes: latest?.downloaded_bytes ?? 0,
        total_bytes: latest?.total_bytes ?? null,
        message: `Falha ao baixar/preparar backend local: ${text}`,
        source: latest?.source ?? null,
      });
      page.setPageMessage(`Falha ao tentar iniciar o backend novamente: ${text}`);
      page.openStatusPanel();
    } finally {
      running.current = false;
      setRetrying(false);
    }
  }, []);

  return { retrying, retryBackendStart };
}
