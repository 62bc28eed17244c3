// Inside the desktop host each check starts by reading the key list from the
// protected store; the page-side bridge below answers those reads in the
// order the test chooses, so that a late answer of an earlier check can be
// told apart from the answer of the latest one.
import { act, renderHook } from '@testing-library/react';
import { afterEach, describe, expect, test, vi } from 'vitest';

import type { DesktopBridge } from '../lib/shell/desktopBridge';
import { useGeminiKeyStatus } from './useGeminiKeyStatus';

interface PendingRead {
  answer: (keys: string) => void;
  refuse: (reason: string) => void;
}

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

afterEach(() => {
  delete window.__MORVANE_BRIDGE__;
});

const settle = () => act(async () => {});
// the bridge module is loaded on first use, so a read reaches the store a
// little after its check starts
const readsReach = (reads: PendingRead[], count: number) => vi.waitFor(() => expect(reads).toHaveLength(count), { timeout: 10_000 });

describe('the Gemini key status', () => {
  test.each<{ order: string; settleFirst: boolean }>([
    { order: 'the mount check answers after the recheck', settleFirst: false },
    { order: 'the mount check answers before the recheck', settleFirst: true },
  ])('shows the latest check’s answer when $order', async ({ settleFirst }) => {
    const reads = installKeyStore();
    const { result, unmount } = renderHook(() => useGeminiKeyStatus());
    await readsReach(reads, 1);
    if (settleFirst) {
      reads[0].refuse('Armazenamento protegido indisponível.');
      await settle();
      expect(result.current.apiKeyStatus).toBe('invalid');
    }

    act(() => result.current.recheckApiKeyStatus());
    expect(result.current.apiKeyStatus).toBe('checking');
    await readsReach(reads, 2);
    reads[1].answer('[]');
    await settle();
    expect(result.current.apiKeyStatus).toBe('missing');

    // the earlier check's failed read arrives last and changes nothing
    reads[0].refuse('Armazenamento protegido indisponível.');
    await settle();
    expect(result.current.apiKeyStatus).toBe('missing');
    unmount();
  });

  test('of two rechecks in a row, the answer of the second stays', async () => {
    const reads = installKeyStore();
    const { result, unmount } = renderHook(() => useGeminiKeyStatus());
    await readsReach(reads, 1);
    reads[0].answer('[]');
    await settle();

    act(() => result.current.recheckApiKeyStatus());
    act(() => result.current.recheckApiKeyStatus());
    await readsReach(reads, 3);
    reads[2].answer('[]');
    await settle();
    reads[1].refuse('Armazenamento protegido indisponível.');
    await settle();
    expect(result.current.apiKeyStatus).toBe('missing');
    unmount();
  });
});
