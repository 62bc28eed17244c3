// Kept audio of the backend that a live backend no longer has (a restart
// that came back empty, a cleaned temporary output). A player that cannot
// load its file asks the backend for it: any answer, a 404 or a file the
// player could not load, means it is gone; no answer means the backend is
// away, and the player loads again from wherever it comes back. A backend
// that came back empty may give a new file a gone file's name, so the marks
// last only until the backend has made files again.

import { useCallback, useEffect, useMemo, useRef, useState } from 'react';

import type { BackendClient } from '../lib/backendClient';

export interface KeptAudio {
  // the address of a file that the backend answered without it
  isGone: (url: string) => boolean;
  // a player failed to load this address
  onLoadError: (url: string) => void;
}

// Only the head of the answer is waited for.
async function backendAnswers(client: BackendClient, url: string): Promise<boolean> {
  const controller = new AbortController();
  try {
    await client.fetch(url, { signal: controller.signal });
    return true;
  } catch {
    return false;
  } finally {
    controller.abort();
  }
}

// `producing`: a generation, recreation, test or design is running.
export function useKeptAudio(client: BackendClient, producing: boolean): KeptAudio {
  const [gone, setGone] = useState<ReadonlySet<string>>(() => new Set());
  const asking = useRef(new Set<string>());
  useEffect(() => {
    if (!producing) setGone((known) => (known.size === 0 ? known : new Set()));
  }, [producing]);

  const onLoadError = useCallback(
    (url: string) => {
      if (asking.current.has(url)) return;
      asking.current.add(url);
      void backendAnswers(client, url).then((answered) => {
        asking.current.delete(url);
        if (answered) setGone((known) => (known.has(url) ? known : new Set(known).add(url)));
      });
    },
    [client],
  );
  return useMemo(() => ({ isGone: (url: string) => gone.has(url), onLoadError }), [gone, onLoadError]);
}
