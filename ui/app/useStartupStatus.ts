import { useEffect, useState } from 'react';

import { readStoredStartupStatus, type BackendStartupStatus } from './backendStartup';
import { BACKEND_STARTUP_STATUS_KEY, changedEvent } from '../lib/storageKeys';

export function useStartupStatus(): BackendStartupStatus | null {
  const [status, setStatus] = useState(readStoredStartupStatus);
  useEffect(() => {
    const follow = (event: Event) => setStatus((event as CustomEvent<BackendStartupStatus | null>).detail ?? null);
    const name = changedEvent(BACKEND_STARTUP_STATUS_KEY);
    window.addEventListener(name, follow);
    // The boot may have published between the first render and this
    // subscription; its record is in storage.
    setStatus(readStoredStartupStatus());
    return () => window.removeEventListener(name, follow);
  }, []);
  return status;
}
