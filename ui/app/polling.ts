// The rules every backend poll follows: one run at once, then one per
// period; nothing while the page is hidden; never two runs of the same poll
// at a time; a run at once when the page becomes visible again.

export interface PollOptions {
  periodMs: number;
  // A failed run is silent; the next tick tries again.
  run: () => Promise<unknown>;
  document?: Document | null;
  // Window events after which the poll runs at once, or right after the
  // run in flight, whose answer they have made stale.
  runAgainOn?: readonly string[];
}

const pageDocument = () => (typeof document === 'undefined' ? null : document);

// Starts the poll; the returned function stops it.
export function startPoll({ periodMs, run, document = pageDocument(), runAgainOn = [] }: PollOptions): () => void {
  let inFlight = false;
  let runAgain = false;
  let stopped = false;
  const visible = () => !document || document.visibilityState === 'visible';

  const tick = () => {
    if (stopped || inFlight || !visible()) return;
    inFlight = true;
    run()
      .catch(() => {})
      .finally(() => {
        inFlight = false;
        if (!runAgain) return;
        runAgain = false;
        tick();
      });
  };
  const onVisibilityChange = () => {
    if (visible()) tick();
  };
  const onStale = () => {
    if (inFlight) runAgain = true;
    else tick();
  };

  const timer = setInterval(tick, periodMs);
  document?.addEventListener('visibilitychange', onVisibilityChange);
  for (const name of runAgainOn) window.addEventListener(name, onStale);
  tick();
  return () => {
    stopped = true;
    inFlight = false;
    clearInterval(timer);
    document?.removeEventListener('visibilitychange', onVisibilityChange);
    for (const name of runAgainOn) window.removeEventListener(name, onStale);
  };
}
