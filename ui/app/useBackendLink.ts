// The page's view of the local backend: whether it answers, the model flags
// of its last health answer, and its last diagnostics.

import { useCallback, useRef, useState } from 'react';

import type { BackendClient } from '../lib/backendClient';
import { readReplyJson } from '../lib/backendReplies';
import { readRuntimeDiagnostics, type HealthStatus, type RuntimeDiagnostics } from '../lib/backendRecords';

export function useBackendLink(client: BackendClient) {
  // null until the backend has been heard from
  const [backendOnline, setBackendOnline] = useState<boolean | null>(null);
  const [modelLoaded, setModelLoaded] = useState(false);
  const [modelLoading, setModelLoading] = useState(false);
  const [modelAssetsPresent, setModelAssetsPresent] = useState<boolean | null>(null);
  const [diagnostics, setDiagnostics] = useState<RuntimeDiagnostics | null>(null);
  const diagnosticsSignature = useRef<string | null>(null);

  const applyHealth = useCallback((health: HealthStatus) => {
    setModelLoaded(health.model_loaded);
    setModelLoading(health.model_loading);
    setModelAssetsPresent(health.model_assets_present);
  }, []);

  // The next answer is applied even when it equals the last one.
  const resetDiagnostics = useCallback(() => {
    diagnosticsSignature.current = null;
    setDiagnostics(null);
  }, []);

  const refreshDiagnostics = useCallback(async () => {
    const response = await client.fetch('/runtime/diagnostics');
    if (!response.ok) return;
    const read = readRuntimeDiagnostics(await readReplyJson(response));
    const signature = JSON.stringify(read);
    if (signature === diagnosticsSignature.current) return;
    diagnosticsSignature.current = signature;
    setDiagnostics(read);
  }, [client]);

  return {
    backendOnline,
    setBackendOnline,
    modelLoaded,
    modelLoading,
    modelAssetsPresent,
    applyHealth,
    diagnostics,
    resetDiagnostics,
    refreshDiagnostics,
  };
}
