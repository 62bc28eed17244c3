import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';

import { pipelineCancellationError, pipelineWait, throwIfPipelineCancelled } from './pipelineCancellation';

const cancelled = { name: 'AbortError', message: 'Operacao cancelada pelo usuario.' };

describe('pipelineWait', () => {
  beforeEach(() => vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'Date'] }));
  afterEach(() => vi.useRealTimers());

  test('ends after its time', async () => {
    let done = false;
    void pipelineWait(1000).then(() => (done = true));
    await vi.advanceTimersByTimeAsync(999);
    expect(done).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    expect(done).toBe(true);
  });

  test('a wait of 0 ms still yields to the event loop once', async () => {
    const order: string[] = [];
    const wait = pipelineWait(0).then(() => order.push('wait'));
    await Promise.resolve();
    order.push('microtasks');
    await vi.advanceTimersByTimeAsync(0);
    await wait;
    expect(order).toEqual(['microtasks', 'wait']);
  });

  test('rejects with the cancellation error when the signal fires or had fired', async () => {
    const controller = new AbortController();
    const pending = pipelineWait(5000, controller.signal);
    controller.abort(new Error('outro motivo'));
    await expect(pending).rejects.toMatchObject(cancelled);
    await expect(pipelineWait(0, controller.signal)).rejects.toMatchObject(cancelled);
    expect(vi.getTimerCount()).toBe(0);
  });
});

test('the cancellation error is an abort error with its own message', () => {
  expect(pipelineCancellationError()).toMatchObject(cancelled);
  const controller = new AbortController();
  expect(() => throwIfPipelineCancelled(controller.signal)).not.toThrow();
  expect(() => throwIfPipelineCancelled()).not.toThrow();
  controller.abort();
  expect(() => throwIfPipelineCancelled(controller.signal)).toThrow(expect.objectContaining(cancelled));
});
