// The page's view of the local backend: whether it answers, and its last
// diagnostics. The model's state is the model link's (useModelLink).

import { useCallback, useRef, useState } from 'react';

import type { BackendClient } from '../lib/backendClient';
import { readReplyJson } from '../lib/backendReplies';
import { readRuntimeDiagnostics, type RuntimeDiagnostics } from '../lib/backendRecords';

export function useBackendLink(client: BackendClient) {
  // null until the backend has been heard from
  const [backendOnline, setBackendOnline] = useState<boolean | null>(null);
  const [diagnostics, setDiagnostics] = useState<RuntimeDiagnostics | null>(null);
  const diagnosticsSignature = useRef<string | null>(null);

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
    diagnostics,
    resetDiagnostics,
    refreshDiagnostics,
  };
}
