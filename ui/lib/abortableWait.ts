// The longest delay a timer can hold; a longer one fires at once.
export const MAX_TIMER_DELAY_MS = 2_147_483_647;

// A pause that an abort signal ends at once, rejecting with the reason that
// `reasonOf` gives for the signal.
export function abortableWait(
  ms: number,
  signal: AbortSignal | undefined,
  reasonOf: (signal: AbortSignal) => unknown,
): Promise<void> {
  if (ms <= 0) return Promise.resolve();
  if (signal?.aborted) return Promise.reject(reasonOf(signal));
  return new Promise((resolve, reject) => {
    const onAbort = () => {
      clearTimeout(timer);
      reject(reasonOf(signal!));
    };
    const timer = setTimeout(() => {
      signal?.removeEventListener('abort', onAbort);
      resolve();
    }, ms);
    signal?.addEventListener('abort', onAbort, { once: true });
  });
}
