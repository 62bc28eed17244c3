import { act, renderHook } from '@testing-library/react';
import { afterEach, describe, expect, test } from 'vitest';

import {
  beginBootStart,
  knownBackendAddress,
  publishBackendAddress,
  settleBootStart,
  useBackendFileUrl,
  useKnownBackendAddress,
} from './backendAddress';

const reply = (port: number) => ({
  port,
  base_url: `http://127.0.0.1:${port}`,
  source: 'custom_env',
  backend_code_version: null,
});

afterEach(() => {
  delete window.__MORVANE_BACKEND_PORT__;
  delete window.__MORVANE_BACKEND_URL__;
  localStorage.clear();
});

describe('the backend’s address as the page follows it', () => {
  test('is unknown while the boot’s start is unanswered, then the published one', () => {
    const { result } = renderHook(() => useKnownBackendAddress());
    expect(result.current).toBe('http://localhost:8000');
    act(() => beginBootStart());
    expect(knownBackendAddress()).toBeNull();
    act(() => publishBackendAddress(reply(41001)));
    expect(knownBackendAddress()).toBeNull();
    act(() => settleBootStart());
    expect(result.current).toBe('http://127.0.0.1:41001');
  });

  test('kept files are drawn on the current address, and again after a start elsewhere', () => {
    act(() => publishBackendAddress(reply(41001)));
    const { result } = renderHook(() => useBackendFileUrl());
    const before = result.current;
    expect([before('/outputs/temp_1.wav'), before('outputs/temp_2.wav'), before('http://cdn.test/a.wav')]).toEqual([
      'http://127.0.0.1:41001/outputs/temp_1.wav',
      'http://127.0.0.1:41001/outputs/temp_2.wav',
      'http://cdn.test/a.wav',
    ]);
    act(() => publishBackendAddress(reply(41002)));
    expect(result.current).not.toBe(before);
    expect(result.current('/outputs/temp_1.wav')).toBe('http://127.0.0.1:41002/outputs/temp_1.wav');
  });
});
