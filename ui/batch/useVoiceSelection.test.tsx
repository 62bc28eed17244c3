import { act, renderHook, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, expect, test, vi } from 'vitest';

import { FAVORITE_VOICES_KEY } from '../lib/storageKeys';
import { useVoiceSelection } from './useVoiceSelection';

// The browser database is not in jsdom: an in-memory app_data store stands
// in (the real one is used by the Chromium test of the favourites).
const database = vi.hoisted(() => ({
  entries: new Map<string, unknown>(),
  read: vi.fn<(key: string) => Promise<unknown>>(),
  write: vi.fn<(key: string, value: unknown) => Promise<void>>(),
}));
vi.mock('../lib/uiDatabase', () => ({ tryReadAppData: database.read, writeAppData: database.write }));

beforeEach(() => {
  database.entries.clear();
  database.read.mockReset();
  database.write.mockReset();
  database.read.mockImplementation(async (key) => database.entries.get(key) ?? null);
  database.write.mockImplementation(async (key, value) => void database.entries.set(key, value));
});
afterEach(() => vi.restoreAllMocks());

const names = (result: { current: ReturnType<typeof useVoiceSelection> }) =>
  result.current.getFilteredVoices().map((voice) => voice.name);

test('each opening starts on Aoede and every filter, and the stored favourites arrive', async () => {
  database.entries.set(FAVORITE_VOICES_KEY, ['Puck', 'Kore']);
  const { result } = renderHook(() => useVoiceSelection());
  expect(result.current.currentVoice).toBe('Aoede');
  expect(result.current.selectedFilter).toBe('all');
  await waitFor(() => expect(result.current.favoriteVoices).toEqual(['Puck', 'Kore']));
  act(() => result.current.setSelectedFilter('favorites'));
  expect(names(result)).toEqual(['Kore', 'Puck']);
});

test('a toggle shows at once and stores the whole list; removing under the favourites filter takes the card away', async () => {
  const { result } = renderHook(() => useVoiceSelection());
  await waitFor(() => expect(database.read).toHaveBeenCalled());
  await act(async () => {});
  act(() => result.current.toggleFavorite('Puck'));
  act(() => result.current.toggleFavorite('Kore'));
  expect(result.current.favoriteVoices).toEqual(['Puck', 'Kore']);
  await waitFor(() => expect(database.entries.get(FAVORITE_VOICES_KEY)).toEqual(['Puck', 'Kore']));
  act(() => result.current.setSelectedFilter('favorites'));
  act(() => result.current.toggleFavorite('Kore'));
  expect(names(result)).toEqual(['Puck']);
  expect(database.write).toHaveBeenLastCalledWith(FAVORITE_VOICES_KEY, ['Puck']);
});

test('a toggle made before the stored list arrives is applied to it, not written over it', async () => {
  let answer!: (value: unknown) => void;
  database.read.mockImplementation(() => new Promise((resolve) => (answer = resolve)));
  const { result } = renderHook(() => useVoiceSelection());
  act(() => result.current.toggleFavorite('Zephyr'));
  expect(result.current.favoriteVoices).toEqual(['Zephyr']);
  expect(database.write).not.toHaveBeenCalled();
  await act(async () => answer(['Puck', 'Kore']));
  expect(result.current.favoriteVoices).toEqual(['Puck', 'Kore', 'Zephyr']);
  expect(database.write).toHaveBeenCalledTimes(1);
  expect(database.write).toHaveBeenLastCalledWith(FAVORITE_VOICES_KEY, ['Puck', 'Kore', 'Zephyr']);
});

test('a failed write is only logged: the list shown keeps the change', async () => {
  const logged = vi.spyOn(console, 'error').mockImplementation(() => {});
  database.write.mockRejectedValue(new DOMException('cheio', 'QuotaExceededError'));
  const { result } = renderHook(() => useVoiceSelection());
  await act(async () => {});
  act(() => result.current.toggleFavorite('Puck'));
  await waitFor(() => expect(logged).toHaveBeenCalled());
  expect(result.current.favoriteVoices).toEqual(['Puck']);
});

test('a stored value that is not a list of names is repaired on reading', async () => {
  database.entries.set(FAVORITE_VOICES_KEY, ['Puck', 3, 'Puck', null, 'Leda']);
  const { result } = renderHook(() => useVoiceSelection());
  await waitFor(() => expect(result.current.favoriteVoices).toEqual(['Puck', 'Leda']));
});

test('choosing a voice or a filter changes only that', async () => {
  const { result } = renderHook(() => useVoiceSelection());
  await act(async () => {});
  act(() => result.current.setCurrentVoice('Charon'));
  act(() => result.current.setSelectedFilter('female'));
  expect(result.current.currentVoice).toBe('Charon');
  expect(names(result)).toHaveLength(14);
  expect(result.current.favoriteVoices).toEqual([]);
});
