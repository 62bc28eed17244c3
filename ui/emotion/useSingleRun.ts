import { useCallback, useRef, useState } from 'react';

import type { PageLife } from './usePageLife';

// What a run reads after each wait: `signal` is aborted by a cancel or by
// the page's end, `page` by the page's end alone.
export interface Run {
  signal: AbortSignal;
  page: AbortSignal;
}

interface Running {
  run: Run;
  controller: AbortController;
}

// One run at a time under its own abort controller, inside the page's
// life. Only the run that is still the current one clears the running
// state when it ends.
export function useSingleRun(life: PageLife) {
  const [running, setRunning] = useState(false);
  const current = useRef<Running | null>(null);

  const start = useCallback((): Run => {
    const controller = new AbortController();
    const page = life();
    const run = { signal: AbortSignal.any([controller.signal, page]), page };
    current.current = { run, controller };
    setRunning(true);
    return run;
  }, [life]);

  const finish = useCallback((run: Run) => {
    if (current.current?.run !== run) return false;
    current.current = null;
    setRunning(false);
    return true;
  }, []);

  // Silent; tells whether a run was going.
  const abort = useCallback(() => {
    const going = current.current;
    going?.controller.abort();
    return going !== null;
  }, []);

  const isRunning = useCallback(() => current.current !== null, []);

  return { running, start, finish, abort, isRunning };
}
