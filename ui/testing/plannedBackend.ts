// A backend of the test that answers each path from a queue the test fills;
// cancellations and deletions are acknowledged, anything unplanned says so.
import { startLoopbackBackend, type Answer, type ArrivedRequest, type LoopbackBackend } from './loopbackBackend';

export type Planned = Answer | ((request: ArrivedRequest) => Answer | Promise<Answer>);

export interface PlannedBackend {
  backend: LoopbackBackend;
  plan: (path: string, ...answers: Planned[]) => void;
}

export async function startPlannedBackend(): Promise<PlannedBackend> {
  const planned = new Map<string, Planned[]>();
  const backend = await startLoopbackBackend((request) => {
    const next = planned.get(request.path)?.shift();
    if (!next)
      return request.path.startsWith('/generate/cancel/') || request.method === 'DELETE'
        ? { body: { ok: true } }
        : { status: 599, raw: 'unplanned' };
    return typeof next === 'function' ? next(request) : next;
  });
  return { backend, plan: (path, ...answers) => planned.set(path, [...(planned.get(path) ?? []), ...answers]) };
}

// A promise the test settles when it wants, to hold a step of a flow.
export function gate<T>() {
  let open!: (value: T) => void;
  const promise = new Promise<T>((resolve) => (open = resolve));
  return { promise, open };
}
