import { afterEach, describe, expect, test } from 'vitest';

import type { DesktopBridge } from './shell/desktopBridge';
import {
  deleteProtectedSecret,
  invoke,
  isInsideDesktopHost,
  listen,
  readProtectedSecret,
  storeProtectedSecret,
} from './hostBridge';

afterEach(() => {
  delete window.__MORVANE_BRIDGE__;
});

describe('outside the desktop host', () => {
  test('the wrappers degrade without calling anything, except the store, which refuses', async () => {
    expect(isInsideDesktopHost()).toBe(false);
    await expect(readProtectedSecret('gemini_keys')).resolves.toBeNull();
    await expect(deleteProtectedSecret('gemini_keys')).resolves.toBeUndefined();
    await expect(storeProtectedSecret('gemini_keys', '[]')).rejects.toThrow(
      new Error('Armazenamento protegido indisponível fora do app instalado.'),
    );
  });

  test('a command fails at once with the bridge’s own error', async () => {
    await expect(invoke('start_backend')).rejects.toBeInstanceOf(TypeError);
  });
});

// A page-side copy of the host's bridge object, answering from a table.
function installBridge(answers: Record<string, (args: Record<string, unknown>) => unknown>) {
  const calls: [string, Record<string, unknown>][] = [];
  const callbacks = new Map<number, (payload: unknown) => void>();
  let next = 1;
  const bridge: DesktopBridge = {
    invoke: async (command, args = {}) => {
      calls.push([command, args]);
      const answer = answers[command];
      if (!answer) throw `Command ${command} not found`;
      return answer(args);
    },
    registerCallback: (callback) => {
      callbacks.set(next, callback);
      return next++;
    },
    unregisterCallback: (id) => callbacks.delete(id),
    deliver: (id, payload) => callbacks.get(id)?.(JSON.parse(payload)),
  };
  window.__MORVANE_BRIDGE__ = bridge;
  return { calls, callbacks, bridge };
}

describe('inside the desktop host', () => {
  test('the secret wrappers call the host and pass its rejection on unchanged', async () => {
    const { calls } = installBridge({
      secure_read_secret: ({ key }) => (key === 'gemini_keys' ? '["k1"]' : null),
      secure_store_secret: ({ key }) => {
        if (key === 'bad key') throw 'Chave de armazenamento protegido invalida.';
        return null;
      },
      secure_delete_secret: () => null,
    });
    expect(isInsideDesktopHost()).toBe(true);
    await expect(readProtectedSecret('gemini_keys')).resolves.toBe('["k1"]');
    await expect(readProtectedSecret('never_stored')).resolves.toBeNull();
    await expect(storeProtectedSecret('gemini_keys', '[]')).resolves.toBeUndefined();
    await expect(storeProtectedSecret('bad key', 'v')).rejects.toBe('Chave de armazenamento protegido invalida.');
    await expect(deleteProtectedSecret('gemini_keys')).resolves.toBeUndefined();
    expect(calls).toEqual([
      ['secure_read_secret', { key: 'gemini_keys' }],
      ['secure_read_secret', { key: 'never_stored' }],
      ['secure_store_secret', { key: 'gemini_keys', value: '[]' }],
      ['secure_store_secret', { key: 'bad key', value: 'v' }],
      ['secure_delete_secret', { key: 'gemini_keys' }],
    ]);
  });

  test('listen hands the payload over as an event and unlisten stops it at once', async () => {
    const { calls, callbacks, bridge } = installBridge({ 'event.listen': () => null, 'event.unlisten': () => null });
    const received: unknown[] = [];
    const unlisten = await listen('backend-runtime-download-progress', (event) => received.push(event));
    const [[, listenArgs]] = calls;
    expect(listenArgs).toEqual({ event: 'backend-runtime-download-progress', handler: expect.any(Number) });
    const id = listenArgs.handler as number;
    bridge.deliver(id, '{"status":"downloading"}');
    unlisten();
    bridge.deliver(id, '{"status":"completed"}');
    expect(received).toEqual([{ event: 'backend-runtime-download-progress', payload: { status: 'downloading' } }]);
    expect(callbacks.size).toBe(0);
    await Promise.resolve();
    expect(calls.at(-1)).toEqual(['event.unlisten', { event: 'backend-runtime-download-progress', handler: id }]);
  });

  test('a refused subscription leaves no handler behind', async () => {
    const { callbacks } = installBridge({});
    await expect(listen('x', () => {})).rejects.toBe('Command event.listen not found');
    expect(callbacks.size).toBe(0);
  });
});
