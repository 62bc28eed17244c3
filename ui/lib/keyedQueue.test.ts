import { describe, expect, test } from 'vitest';

import { createKeyedQueue } from './keyedQueue';

function deferred() {
  let resolve!: () => void;
  let reject!: (error: Error) => void;
  const promise = new Promise<void>((ok, fail) => {
    resolve = ok;
    reject = fail;
  });
  return { promise, resolve, reject };
}

describe('keyed queue', () => {
  test('tasks of one key run one after another, even after a failure; other keys do not wait', async () => {
    const enqueue = createKeyedQueue();
    const order: string[] = [];
    const first = deferred();
    const a1 = enqueue('a', async () => {
      order.push('a1 start');
      await first.promise;
      order.push('a1 end');
    });
    const a2 = enqueue('a', async () => {
      order.push('a2');
    });
    const b1 = enqueue('b', async () => {
      order.push('b1');
    });
    await b1;
    expect(order).toEqual(['a1 start', 'b1']);
    first.reject(new Error('falhou'));
    await expect(a1).rejects.toThrow('falhou');
    await a2;
    expect(order).toEqual(['a1 start', 'b1', 'a2']);
  });
});
