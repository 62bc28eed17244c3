import { act, renderHook, waitFor } from '@testing-library/react';
import { describe, expect, test, vi } from 'vitest';

import type { BackendClient } from '../lib/backendClient';
import { useKeptAudio } from './useKeptAudio';

const URL_A = 'http://127.0.0.1:9/outputs/temp_a.wav';

function clientAnswering(answer: () => Promise<Response>) {
  const fetch = vi.fn<(path: string, options?: { signal?: AbortSignal }) => Promise<Response>>(() => answer());
  return { client: { fetch, fetchWithLocalFallback: fetch } as unknown as BackendClient, fetch };
}

describe('kept audio that the backend may no longer have', () => {
  test.each([
    { name: 'a 404', answer: () => Promise.resolve(new Response('{}', { status: 404 })), gone: true },
    { name: 'the file, which the player could not load', answer: () => Promise.resolve(new Response('x')), gone: true },
    { name: 'no answer (the backend away)', answer: () => Promise.reject(new TypeError('Load failed')), gone: false },
  ])('after a load error, $name: gone $gone', async ({ answer, gone }) => {
    const { client, fetch } = clientAnswering(answer);
    const { result } = renderHook(() => useKeptAudio(client, false));
    act(() => result.current.onLoadError(URL_A));
    await waitFor(() => expect(fetch).toHaveBeenCalledOnce());
    await act(() => Promise.resolve());
    if (gone) await waitFor(() => expect(result.current.isGone(URL_A)).toBe(true));
    else expect(result.current.isGone(URL_A)).toBe(false);
    expect(fetch.mock.calls[0][0]).toBe(URL_A);
    // only the head was waited for
    expect(fetch.mock.calls[0][1]?.signal?.aborted).toBe(true);
    expect(result.current.isGone('http://127.0.0.1:9/outputs/temp_b.wav')).toBe(false);
  });

  test('errors of one address while it is being asked about ask once; asked again after no answer', async () => {
    let answer: (value: Response) => void = () => {};
    const { client, fetch } = clientAnswering(() => new Promise<Response>((resolve) => (answer = resolve)));
    const { result } = renderHook(() => useKeptAudio(client, false));
    act(() => {
      result.current.onLoadError(URL_A);
      result.current.onLoadError(URL_A);
    });
    expect(fetch).toHaveBeenCalledOnce();
    await act(async () => answer(new Response('', { status: 404 })));
    await waitFor(() => expect(result.current.isGone(URL_A)).toBe(true));

    const away = clientAnswering(() => Promise.reject(new TypeError('Failed to fetch')));
    const second = renderHook(() => useKeptAudio(away.client, false));
    act(() => second.result.current.onLoadError(URL_A));
    await waitFor(() => expect(away.fetch).toHaveBeenCalledOnce());
    await act(() => Promise.resolve());
    act(() => second.result.current.onLoadError(URL_A));
    await waitFor(() => expect(away.fetch).toHaveBeenCalledTimes(2));
  });

  test('the marks last until a run of the backend has ended: a new file may take a gone name', async () => {
    const { client } = clientAnswering(() => Promise.resolve(new Response('', { status: 404 })));
    const { result, rerender } = renderHook(({ producing }) => useKeptAudio(client, producing), {
      initialProps: { producing: false },
    });
    act(() => result.current.onLoadError(URL_A));
    await waitFor(() => expect(result.current.isGone(URL_A)).toBe(true));
    rerender({ producing: true });
    expect(result.current.isGone(URL_A)).toBe(true);
    rerender({ producing: false });
    expect(result.current.isGone(URL_A)).toBe(false);
  });
});
