// Inside the desktop host each check starts by reading the key list from the
// protected store, one read after another, and a check that finds a key then
// tests it over the network. The page-side bridge and the network below
// answer when the test chooses, so that a late answer of an earlier check can
// be told apart from the answer of the latest one.
import { act, renderHook } from '@testing-library/react';
import { afterEach, describe, expect, test, vi } from 'vitest';

import type { DesktopBridge } from '../lib/shell/desktopBridge';
import { useGeminiKeyStatus } from './useGeminiKeyStatus';

interface Pending<T> {
  answer: (value: T) => void;
  refuse: (reason: unknown) => void;
}
type PendingRead = Pending<string>;
type PendingKeyTest = Pending<boolean>;

function installKeyStore(): PendingRead[] {
  const reads: PendingRead[] = [];
  const bridge: DesktopBridge = {
    invoke: (command) => {
      if (command !== 'secure_read_secret') return Promise.reject(`Command ${command} not found`);
      return new Promise((resolve, reject) => reads.push({ answer: resolve, refuse: reject }));
    },
    registerCallback: () => 0,
    unregisterCallback: () => {},
    deliver: () => {},
  };
  window.__MORVANE_BRIDGE__ = bridge;
  return reads;
}

// Each key test waits for its answer: whether the API accepts the key.
function holdKeyTests(): PendingKeyTest[] {
  const tests: PendingKeyTest[] = [];
  vi.stubGlobal(
    'fetch',
    () =>
      new Promise<Response>((resolve, reject) =>
        tests.push({
          answer: (accepted) => resolve(new Response('{}', { status: accepted ? 200 : 400 })),
          refuse: reject,
        }),
      ),
  );
  return tests;
}

afterEach(() => {
  delete window.__MORVANE_BRIDGE__;
  vi.unstubAllGlobals();
});

const networkFailure = () => new TypeError('Failed to fetch');

const settle = () => act(async () => {});
// the bridge module is loaded on first use, so a read reaches the store a
// little after its check starts
const reached = <T,>(pending: Pending<T>[], count: number) =>
  vi.waitFor(() => expect(pending).toHaveLength(count), { timeout: 10_000 });

describe('the Gemini key status', () => {
  test.each<{ order: string; settleFirst: boolean }>([
    { order: 'the mount check answers after the recheck', settleFirst: false },
    { order: 'the mount check answers before the recheck', settleFirst: true },
  ])('shows the latest check’s answer when $order', async ({ settleFirst }) => {
    const reads = installKeyStore();
    const keyTests = holdKeyTests();
    const { result, unmount } = renderHook(() => useGeminiKeyStatus());
    await reached(reads, 1);
    reads[0].answer('["AIza-um"]');
    await reached(keyTests, 1);
    if (settleFirst) {
      keyTests[0].refuse(networkFailure());
      await settle();
      expect(result.current.apiKeyStatus).toBe('invalid');
    }

    act(() => result.current.recheckApiKeyStatus());
    expect(result.current.apiKeyStatus).toBe('checking');
    await reached(reads, 2);
    reads[1].answer('[]');
    await settle();
    expect(result.current.apiKeyStatus).toBe('missing');

    // the earlier check's failed key test arrives last and changes nothing
    keyTests[0].refuse(networkFailure());
    await settle();
    expect(result.current.apiKeyStatus).toBe('missing');
    unmount();
  });

  test('of two rechecks in a row, the answer of the second stays', async () => {
    const reads = installKeyStore();
    const keyTests = holdKeyTests();
    const { result, unmount } = renderHook(() => useGeminiKeyStatus());
    await reached(reads, 1);
    reads[0].answer('[]');
    await settle();

    act(() => result.current.recheckApiKeyStatus());
    act(() => result.current.recheckApiKeyStatus());
    await reached(reads, 2);
    reads[1].answer('["AIza-um"]');
    await reached(keyTests, 1);
    await reached(reads, 3);
    reads[2].answer('[]');
    await settle();
    keyTests[0].refuse(networkFailure());
    await settle();
    expect(result.current.apiKeyStatus).toBe('missing');
    unmount();
  });
});
