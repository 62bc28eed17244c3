// Fake timers for code that waits both on timers and on real sockets: the
// fake clock moves only while no request is in flight, one timer at a time,
// so each request starts at the exact fake time at which the code sent it.
import { vi } from 'vitest';

export interface FakeClockFetch {
  // the fake time at which each request to the origin was sent, in order
  starts: number[];
  // settles the promise, moving the clock as far as it needs
  settle: <T>(promise: Promise<T>) => Promise<T>;
  restore: () => void;
}

const realTick = () => new Promise<void>((resolve) => setImmediate(resolve));

export function useFakeClockFetch(origin: string, now = Date.UTC(2030, 0, 1)): FakeClockFetch {
  vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'Date'], now });
  const original = globalThis.fetch;
  const starts: number[] = [];
  let inFlight = 0;
  globalThis.fetch = async (input, init) => {
    inFlight += 1;
    if ((input instanceof Request ? input.url : String(input)).startsWith(`${origin}/`)) starts.push(Date.now());
    try {
      // The body is read here, so that the whole exchange counts as in flight.
      const response = await original(input, init);
      // A body that breaks off still fails where the code reads it.
      const body = await response.arrayBuffer().then(
        (bytes): BodyInit => bytes,
        (error: unknown) => new ReadableStream({ start: (controller) => controller.error(error) }),
      );
      return new Response(body, {
        status: response.status,
        statusText: response.statusText,
        headers: response.headers,
      });
    } finally {
      inFlight -= 1;
    }
  };
  return {
    starts,
    async settle(promise) {
      let settled = false;
      promise.then(
        () => (settled = true),
        () => (settled = true),
      );
      // Work that waits on neither timers nor requests (a module loaded on
      // demand, a message between ports) gets real time, up to a bound.
      for (let idleSince = performance.now(); !settled;) {
        await realTick();
        if (settled || inFlight > 0) {
          idleSince = performance.now();
        } else if (vi.getTimerCount() > 0) {
          await vi.advanceTimersToNextTimerAsync();
          idleSince = performance.now();
        } else if (performance.now() - idleSince > 5_000) {
          throw new Error('nothing left to wait for, and the promise has not settled');
        }
      }
      return promise;
    },
    restore() {
      globalThis.fetch = original;
      vi.useRealTimers();
    },
  };
}
