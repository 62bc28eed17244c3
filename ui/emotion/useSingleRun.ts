import { useCallback, useRef, useState } from 'react';

// One run at a time under its own abort controller. Only the run that is
// still the current one clears the running state when it ends.
export function useSingleRun() {
  const [running, setRunning] = useState(false);
  const controllerRef = useRef<AbortController | null>(null);

  const start = useCallback(() => {
    const controller = new AbortController();
    controllerRef.current = controller;
    setRunning(true);
    return controller;
  }, []);

  const finish = useCallback((controller: AbortController) => {
    if (controllerRef.current !== controller) return false;
    controllerRef.current = null;
    setRunning(false);
    return true;
  }, []);

  // Silent; tells whether a run was going.
  const abort = useCallback(() => {
    const current = controllerRef.current;
    current?.abort();
    return current !== null;
  }, []);

  const isRunning = useCallback(() => controllerRef.current !== null, []);

  return { running, start, finish, abort, isRunning };
}
