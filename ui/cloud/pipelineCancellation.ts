// The cancellation error of the cloud speech pipeline and its abortable wait.

export const PIPELINE_CANCELLED_MESSAGE = 'Operacao cancelada pelo usuario.';

export function pipelineCancellationError(): DOMException {
  return new DOMException(PIPELINE_CANCELLED_MESSAGE, 'AbortError');
}

export function throwIfPipelineCancelled(signal?: AbortSignal): void {
  if (signal?.aborted) throw pipelineCancellationError();
}

// Even a wait of 0 ms yields to the event loop once, so that a loop of
// waits never starves the page.
export function pipelineWait(ms: number, signal?: AbortSignal): Promise<void> {
  return new Promise((resolve, reject) => {
    if (signal?.aborted) {
      reject(pipelineCancellationError());
      return;
    }
    const onAbort = () => {
      clearTimeout(timer);
      reject(pipelineCancellationError());
    };
    const timer = setTimeout(() => {
      signal?.removeEventListener('abort', onAbort);
      resolve();
    }, Math.max(0, ms));
    signal?.addEventListener('abort', onAbort, { once: true });
  });
}
