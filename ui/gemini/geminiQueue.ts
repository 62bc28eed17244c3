// Every Gemini request of the interface (but the key tests) runs through one
// serial queue, so at most one is in flight at a time; requests that share a
// label are also spaced by a minimum interval between their starts. The state
// lives as long as the page.

import { abortableWait } from '../lib/abortableWait';

const requestsPerMinute = 10;
export const geminiPacing = { requestsPerMinute, minIntervalMs: 60_000 / requestsPerMinute } as const;

const ignore = () => undefined;

// The tail never fails: a failing task neither blocks nor fails the next.
let queueTail: Promise<void> = Promise.resolve();
const labelChains = new Map<string, Promise<void>>();
// Never cleared, so a request made soon after its label's chain emptied still waits.
const lastStarts = new Map<string, number>();

export function geminiAbortReason(signal: AbortSignal): unknown {
  return signal.reason ?? new DOMException('Operação cancelada.', 'AbortError');
}

const wait = (ms: number, signal?: AbortSignal) => abortableWait(ms, signal, geminiAbortReason);

function throwIfAborted(signal?: AbortSignal) {
  if (signal?.aborted) throw geminiAbortReason(signal);
}

// A cancelled request keeps its place until its step settles; its caller
// hears of the cancellation at once. Tasks that fetch should pass the same
// signal on, so that a running request ends promptly.
export function enqueueGeminiRequest<T>(task: () => Promise<T>, signal?: AbortSignal): Promise<T> {
  if (signal?.aborted) return Promise.reject(geminiAbortReason(signal));
  const step = queueTail.then(() => {
    throwIfAborted(signal);
    return task();
  });
  queueTail = step.then(ignore, ignore);
  if (!signal) return step;
  return new Promise<T>((resolve, reject) => {
    const onAbort = () => reject(geminiAbortReason(signal));
    signal.addEventListener('abort', onAbort, { once: true });
    step.then(resolve, reject).finally(() => signal.removeEventListener('abort', onAbort));
  });
}

function intervalLeft(label: string, minIntervalMs: number): number {
  const last = lastStarts.get(label);
  return last === undefined ? 0 : Math.max(0, minIntervalMs - (Date.now() - last));
}

// The interval runs from start to start; time spent waiting in the global
// queue counts toward it. A request waiting behind an earlier one of its
// label learns of its cancellation only when that one settles.
export function pacedGeminiRequest<T>(
  task: () => Promise<T>,
  label: string,
  minIntervalMs: number = geminiPacing.minIntervalMs,
  signal?: AbortSignal,
): Promise<T> {
  if (signal?.aborted) return Promise.reject(geminiAbortReason(signal));
  const run = (labelChains.get(label) ?? Promise.resolve()).then(async () => {
    throwIfAborted(signal);
    await wait(intervalLeft(label, minIntervalMs), signal);
    return enqueueGeminiRequest(async () => {
      // holds the global queue: nothing else may start meanwhile
      await wait(intervalLeft(label, minIntervalMs), signal);
      throwIfAborted(signal);
      lastStarts.set(label, Date.now());
      return task();
    }, signal);
  });
  const tail = run.then(ignore, ignore);
  labelChains.set(label, tail);
  void tail.then(() => {
    if (labelChains.get(label) === tail) labelChains.delete(label);
  });
  return run;
}
