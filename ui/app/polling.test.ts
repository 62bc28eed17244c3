import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';

import { startPoll } from './polling';

// A run the test settles itself.
function heldRuns() {
  const pending: (() => void)[] = [];
  let count = 0;
  return {
    run: () => {
      count += 1;
      return new Promise<void>((resolve) => pending.push(resolve));
    },
    count: () => count,
    settle: async () => {
      pending.shift()?.();
      await Promise.resolve();
      await Promise.resolve();
    },
  };
}

let visibility: DocumentVisibilityState = 'visible';

beforeEach(() => {
  vi.useFakeTimers();
  visibility = 'visible';
  vi.spyOn(document, 'visibilityState', 'get').mockImplementation(() => visibility);
});

afterEach(() => {
  vi.restoreAllMocks();
  vi.useRealTimers();
});

function becomeVisible(state: DocumentVisibilityState) {
  visibility = state;
  document.dispatchEvent(new Event('visibilitychange'));
}

describe('startPoll', () => {
  test('runs at once, then once per period', async () => {
    const runs = heldRuns();
    const stop = startPoll({ periodMs: 5000, run: runs.run });
    expect(runs.count()).toBe(1);
    await runs.settle();
    await vi.advanceTimersByTimeAsync(4999);
    expect(runs.count()).toBe(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(runs.count()).toBe(2);
    stop();
  });

  test('a run that lasts longer than the period is not overlapped; that tick is skipped', async () => {
    const runs = heldRuns();
    const stop = startPoll({ periodMs: 5000, run: runs.run });
    await vi.advanceTimersByTimeAsync(12_000);
    expect(runs.count()).toBe(1);
    await runs.settle();
    await vi.advanceTimersByTimeAsync(3000);
    expect(runs.count()).toBe(2);
    stop();
  });

  test('a hidden page sends nothing; becoming visible runs at once', async () => {
    visibility = 'hidden';
    const runs = heldRuns();
    const stop = startPoll({ periodMs: 5000, run: runs.run });
    await vi.advanceTimersByTimeAsync(20_000);
    expect(runs.count()).toBe(0);
    becomeVisible('visible');
    expect(runs.count()).toBe(1);
    await runs.settle();
    becomeVisible('hidden');
    await vi.advanceTimersByTimeAsync(10_000);
    expect(runs.count()).toBe(1);
    stop();
  });

  test('becoming visible while a run is in flight does not start another', async () => {
    const runs = heldRuns();
    const stop = startPoll({ periodMs: 5000, run: runs.run });
    becomeVisible('hidden');
    becomeVisible('visible');
    expect(runs.count()).toBe(1);
    stop();
  });

  test('a failed run is silent and the next tick tries again', async () => {
    let runs = 0;
    const stop = startPoll({
      periodMs: 1000,
      run: async () => {
        runs += 1;
        throw new Error('offline');
      },
    });
    await vi.advanceTimersByTimeAsync(2000);
    expect(runs).toBe(3);
    stop();
  });

  test('stopping ends the timer and the visibility listener', async () => {
    const runs = heldRuns();
    const stop = startPoll({ periodMs: 1000, run: runs.run });
    await runs.settle();
    stop();
    await vi.advanceTimersByTimeAsync(5000);
    becomeVisible('visible');
    expect(runs.count()).toBe(1);
  });

  test('an event that makes the answer stale runs at once, or right after the run in flight, and only once', async () => {
    const runs = heldRuns();
    const stop = startPoll({ periodMs: 5000, run: runs.run, runAgainOn: ['address_changed'] });
    window.dispatchEvent(new Event('address_changed'));
    window.dispatchEvent(new Event('address_changed'));
    expect(runs.count()).toBe(1);
    await runs.settle();
    expect(runs.count()).toBe(2);
    await runs.settle();
    expect(runs.count()).toBe(2);
    window.dispatchEvent(new Event('address_changed'));
    expect(runs.count()).toBe(3);
    await runs.settle();
    // The period still counts from the start.
    await vi.advanceTimersByTimeAsync(5000);
    expect(runs.count()).toBe(4);
    await runs.settle();
    stop();
    window.dispatchEvent(new Event('address_changed'));
    expect(runs.count()).toBe(4);
  });

  test('without a document the page counts as visible', async () => {
    const runs = heldRuns();
    const stop = startPoll({ periodMs: 1000, run: runs.run, document: null });
    expect(runs.count()).toBe(1);
    stop();
  });
});
