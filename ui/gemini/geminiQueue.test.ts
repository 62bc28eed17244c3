import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';

type Queue = typeof import('./geminiQueue');

const T0 = new Date('2026-05-01T10:00:00.000Z').getTime();
let queue: Queue;

// The queue's state lives as long as the module: each test gets a fresh one.
beforeEach(async () => {
  vi.useFakeTimers({ now: T0 });
  vi.resetModules();
  queue = await import('./geminiQueue');
});

afterEach(() => {
  vi.useRealTimers();
});

interface Task {
  run: () => Promise<string>;
  starts: number[];
  finish: (value?: string) => void;
  fail: (error: unknown) => void;
}

// A task that records when it started and settles when the test says.
function task(name: string): Task {
  const starts: number[] = [];
  let settle: { resolve: (value: string) => void; reject: (error: unknown) => void } | undefined;
  return {
    starts,
    run: () => {
      starts.push(Date.now() - T0);
      return new Promise<string>((resolve, reject) => (settle = { resolve, reject }));
    },
    finish: (value = name) => settle!.resolve(value),
    fail: (error) => settle!.reject(error),
  };
}

// What a promise has come to so far.
function observe<T>(promise: Promise<T>) {
  const seen: { state: 'pending' | 'resolved' | 'rejected'; value?: T; error?: unknown } = { state: 'pending' };
  promise.then(
    (value) => Object.assign(seen, { state: 'resolved', value }),
    (error) => Object.assign(seen, { state: 'rejected', error }),
  );
  return seen;
}

const flush = () => vi.advanceTimersByTimeAsync(0);

describe('the global queue', () => {
  test('runs one task at a time, in call order, and a failure reaches only its own caller', async () => {
    const [a, b, c] = [task('a'), task('b'), task('c')];
    const results = [a, b, c].map((t) => observe(queue.enqueueGeminiRequest(t.run)));
    await flush();
    expect([a.starts, b.starts, c.starts]).toEqual([[0], [], []]);

    a.fail(new Error('HTTP 503'));
    await flush();
    expect(results[0]).toMatchObject({ state: 'rejected', error: new Error('HTTP 503') });
    expect(b.starts).toEqual([0]);
    expect(c.starts).toEqual([]);

    b.finish();
    await flush();
    c.finish();
    await flush();
    expect(results.map((result) => result.value)).toEqual([undefined, 'b', 'c']);
  });

  test('a signal already aborted rejects at once with its reason and queues nothing', async () => {
    const controller = new AbortController();
    const reason = new Error('saiu da página');
    controller.abort(reason);
    const run = vi.fn(async () => 'x');
    await expect(queue.enqueueGeminiRequest(run, controller.signal)).rejects.toBe(reason);
    await expect(queue.pacedGeminiRequest(run, 'l', 6_000, controller.signal)).rejects.toBe(reason);
    await flush();
    expect(run).not.toHaveBeenCalled();
  });

  test('a signal without a reason gives the queue’s own abort error', async () => {
    const signal = { aborted: true, reason: undefined } as unknown as AbortSignal;
    const error = await queue.enqueueGeminiRequest(async () => 'x', signal).catch((caught: unknown) => caught);
    expect(error).toBeInstanceOf(DOMException);
    expect(error).toMatchObject({ name: 'AbortError', message: 'Operação cancelada.' });
  });

  test('cancelling a waiting request rejects its caller at once; its task is skipped when its turn comes', async () => {
    const [a, b, c] = [task('a'), task('b'), task('c')];
    const controller = new AbortController();
    const first = observe(queue.enqueueGeminiRequest(a.run));
    const second = observe(queue.enqueueGeminiRequest(b.run, controller.signal));
    const third = observe(queue.enqueueGeminiRequest(c.run));
    await flush();

    controller.abort();
    await flush();
    expect(second.state).toBe('rejected');
    expect((second.error as DOMException).name).toBe('AbortError');

    a.finish();
    await flush();
    expect(b.starts).toEqual([]);
    expect(c.starts).toEqual([0]);
    c.finish();
    await flush();
    expect([first.value, third.value]).toEqual(['a', 'c']);
  });

  test('cancelling a running request rejects its caller at once, and the queue waits for the task to end', async () => {
    const [a, b] = [task('a'), task('b')];
    const controller = new AbortController();
    const first = observe(queue.enqueueGeminiRequest(a.run, controller.signal));
    queue.enqueueGeminiRequest(b.run);
    await flush();
    controller.abort(new Error('cancelado'));
    await flush();
    expect(first).toMatchObject({ state: 'rejected', error: new Error('cancelado') });
    expect(b.starts).toEqual([]);

    await vi.advanceTimersByTimeAsync(1_500);
    a.finish();
    await flush();
    expect(b.starts).toEqual([1_500]);
  });
});

describe('paced requests', () => {
  test('two of one label started together: the second starts 6,000 ms after the first start, not at 5,999', async () => {
    expect(queue.geminiPacing).toEqual({ requestsPerMinute: 10, minIntervalMs: 6_000 });
    const [a, b] = [task('a'), task('b')];
    const first = observe(queue.pacedGeminiRequest(a.run, 'text-director:gemini-3.5-flash-lite'));
    const second = observe(queue.pacedGeminiRequest(b.run, 'text-director:gemini-3.5-flash-lite'));
    await flush();
    expect(a.starts).toEqual([0]);
    await vi.advanceTimersByTimeAsync(200);
    a.finish();
    await flush();
    expect(first.value).toBe('a');

    await vi.advanceTimersByTimeAsync(5_999 - 200);
    expect(b.starts).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    expect(b.starts).toEqual([6_000]);
    b.finish();
    await flush();
    expect(second.value).toBe('b');
  });

  test('the second of a label waits for the first to settle, even past the interval', async () => {
    const [a, b] = [task('a'), task('b')];
    queue.pacedGeminiRequest(a.run, 'l');
    queue.pacedGeminiRequest(b.run, 'l');
    await vi.advanceTimersByTimeAsync(9_000);
    expect(b.starts).toEqual([]);
    a.fail(new Error('503'));
    await flush();
    expect(b.starts).toEqual([9_000]);
  });

  test('different labels are not spaced against each other but still run one at a time', async () => {
    const [a, b] = [task('a'), task('b')];
    queue.pacedGeminiRequest(a.run, 'text-director:x');
    queue.pacedGeminiRequest(b.run, 'text-director:y');
    await flush();
    expect(b.starts).toEqual([]);
    await vi.advanceTimersByTimeAsync(300);
    a.finish();
    await flush();
    expect(b.starts).toEqual([300]);
  });

  test('a label’s last start outlives its chain, and time spent in the global queue counts toward the interval', async () => {
    const [a, speech, b] = [task('a'), task('speech'), task('b')];
    queue.pacedGeminiRequest(a.run, 'l');
    await flush();
    a.finish();
    await vi.advanceTimersByTimeAsync(1_000);

    // a speech request holds the queue for 3 s while b's interval runs out
    queue.enqueueGeminiRequest(speech.run);
    queue.pacedGeminiRequest(b.run, 'l');
    await vi.advanceTimersByTimeAsync(3_000);
    speech.finish();
    await flush();
    expect(b.starts).toEqual([]);
    await vi.advanceTimersByTimeAsync(1_999);
    expect(b.starts).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    expect(b.starts).toEqual([6_000]);
  });

  test('an interval of 0 waits for nothing but its chain and the queue', async () => {
    const [a, b] = [task('a'), task('b')];
    queue.pacedGeminiRequest(a.run, 'l', 0);
    queue.pacedGeminiRequest(b.run, 'l', 0);
    await flush();
    a.finish();
    await flush();
    expect(b.starts).toEqual([0]);
  });

  test('a cancellation takes effect at once during the interval, and only when the earlier request settles behind it', async () => {
    const [a, b, c] = [task('a'), task('b'), task('c')];
    const waitingInterval = new AbortController();
    const waitingChain = new AbortController();
    queue.pacedGeminiRequest(a.run, 'l');
    await flush();
    a.finish();
    await flush();

    const second = observe(queue.pacedGeminiRequest(b.run, 'l', 6_000, waitingInterval.signal));
    await vi.advanceTimersByTimeAsync(1_000);
    const third = observe(queue.pacedGeminiRequest(c.run, 'l', 6_000, waitingChain.signal));
    await flush();
    waitingChain.abort();
    await flush();
    expect(third.state).toBe('pending');

    waitingInterval.abort();
    await flush();
    expect(second.state).toBe('rejected');
    expect(third.state).toBe('rejected');
    await vi.advanceTimersByTimeAsync(10_000);
    expect([b.starts, c.starts]).toEqual([[], []]);
  });
});
