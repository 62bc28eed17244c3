import { useCallback, useEffect, useRef, useState } from 'react';

import {
  readStoredRuntimeDownloadProgress,
  RUNTIME_DOWNLOAD_PROGRESS_EVENT,
  storeRuntimeDownloadProgress,
  type RuntimeDownloadProgress,
} from './backendStartup';
import { loadEventBridge, type UnlistenFn } from '../lib/hostBridge';
import { BACKEND_RUNTIME_DOWNLOAD_PROGRESS_KEY, changedEvent } from '../lib/storageKeys';
import { COMPLETED_PROGRESS_CLEAR_MS } from './bootInterface';

// The page's copy of the host's runtime download progress. Every record
// arrives twice (the page's own subscription and the boot's event), and
// applying one twice is the same as once.
export function useRuntimeDownloadProgress() {
  const [progress, setProgress] = useState<RuntimeDownloadProgress | null>(readStoredRuntimeDownloadProgress);
  const latest = useRef(progress);
  const clearTimer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);

  const show = useCallback((record: RuntimeDownloadProgress | null) => {
    clearTimeout(clearTimer.current);
    latest.current = record;
    setProgress(record);
  }, []);

  const apply = useCallback(
    (record: RuntimeDownloadProgress | null) => {
      show(record);
      storeRuntimeDownloadProgress(record);
      if (record?.status !== 'completed') return;
      clearTimer.current = setTimeout(() => {
        latest.current = null;
        setProgress(null);
        storeRuntimeDownloadProgress(null);
      }, COMPLETED_PROGRESS_CLEAR_MS);
    },
    [show],
  );

  useEffect(() => {
    if (latest.current) apply(latest.current);
    const follow = (event: Event) => apply((event as CustomEvent<RuntimeDownloadProgress | null>).detail ?? null);
    const name = changedEvent(BACKEND_RUNTIME_DOWNLOAD_PROGRESS_KEY);
    window.addEventListener(name, follow);

    let unmounted = false;
    let unlisten: UnlistenFn | undefined;
    loadEventBridge()
      .then(({ listen }) => {
        if (unmounted) return;
        return listen<RuntimeDownloadProgress | null>(RUNTIME_DOWNLOAD_PROGRESS_EVENT, ({ payload }) =>
          apply(payload ?? null),
        ).then((stop) => {
          if (unmounted) stop();
          else unlisten = stop;
        });
      })
      .catch(() => {
        // outside the host there is nothing to listen to
      });

    return () => {
      unmounted = true;
      window.removeEventListener(name, follow);
      unlisten?.();
      clearTimeout(clearTimer.current);
    };
  }, [apply]);

  // The retry's own records: shown, but neither stored nor cleared by a timer.
  return { progress, latestProgress: () => latest.current, showProgress: show };
}
