// The cancellation error of the cloud speech pipeline and its abortable wait.

import { abortableWait } from './abortableWait';

export const PIPELINE_CANCELLED_MESSAGE = 'Operacao cancelada pelo usuario.';

export function pipelineCancellationError(): DOMException {
  return new DOMException(PIPELINE_CANCELLED_MESSAGE, 'AbortError');
}

export function throwIfPipelineCancelled(signal?: AbortSignal): void {
  if (signal?.aborted) throw pipelineCancellationError();
}

// Unlike the queue's wait, even a wait of 0 ms yields to the event loop
// once, so that a loop of waits never starves the page.
export async function pipelineWait(ms: number, signal?: AbortSignal): Promise<void> {
  throwIfPipelineCancelled(signal);
  if (ms > 0) return abortableWait(ms, signal, pipelineCancellationError);
  await new Promise((resolve) => setTimeout(resolve, 0));
  throwIfPipelineCancelled(signal);
}
