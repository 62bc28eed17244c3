import { act, renderHook } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';

import type { CloudGenerationRecord } from '../../gemini/speech/cloudGenerationRecord';
import { OPENING_BOUND_MS } from '../SettledAudio';
import { useHistoryPlayer } from './useHistoryPlayer';

// The shared player's element, driven by the test: a source either plays
// when `open()` is called or fails with `fail()`, as a media element does.
class FakeAudio extends EventTarget {
  static made: FakeAudio[] = [];
  src = '';
  preload = '';
  currentTime = 0;
  volume = 1;
  duration = Number.NaN;
  ended = false;
  error: { code: number } | null = null;
  networkState: number = HTMLMediaElement.NETWORK_EMPTY;
  readyState: number = HTMLMediaElement.HAVE_NOTHING;
  played: string[] = [];
  private pending: { resolve: () => void; reject: (error: Error) => void }[] = [];
  constructor() {
    super();
    FakeAudio.made.push(this);
  }
  play() {
    this.played.push(this.src);
    this.error = null;
    this.networkState = HTMLMediaElement.NETWORK_LOADING;
    return new Promise<void>((resolve, reject) => this.pending.push({ resolve, reject }));
  }
  pause() {}
  open() {
    this.readyState = HTMLMediaElement.HAVE_ENOUGH_DATA;
    this.pending.splice(0).forEach((each) => each.resolve());
  }
  fail() {
    this.error = { code: 4 };
    this.networkState = HTMLMediaElement.NETWORK_IDLE;
    this.pending.splice(0).forEach((each) => each.reject(new Error('NotSupportedError')));
    this.dispatchEvent(new Event('error'));
  }
}

class FakeAudioContext {
  createMediaElementSource = () => ({ connect: () => {} });
  createAnalyser = () => ({ fftSize: 0, frequencyBinCount: 4, connect: () => {}, getByteFrequencyData: () => {} });
  destination = {};
  resume = () => Promise.resolve();
  close = () => Promise.resolve();
}

const record = (url: string): CloudGenerationRecord =>
  ({
    id: 'r1',
    text: 'Registro',
    voice: 'Charon',
    url,
    blob: new Blob([]),
    audioUnavailable: url === '',
  }) as unknown as CloudGenerationRecord;

const stored = record('blob:stored-view');
const inMemory = record('blob:in-memory');

function player(initial: CloudGenerationRecord) {
  const hook = renderHook(
    ({ history }) =>
      useHistoryPlayer(
        history,
        () => {},
        () => {},
      ),
    { initialProps: { history: [initial] } },
  );
  return { hook, audio: FakeAudio.made.at(-1)! };
}

beforeEach(() => {
  FakeAudio.made = [];
  vi.stubGlobal('Audio', FakeAudio);
  vi.stubGlobal('AudioContext', FakeAudioContext);
  vi.spyOn(console, 'error').mockImplementation(() => {});
});
afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

describe('a press on a restored record whose stored view cannot be read', () => {
  // the view fails as a stale one does, or stays opening, neither reading
  // nor failing, past the bound
  const failures = {
    fails: (audio: FakeAudio) => audio.fail(),
    'never opens': () => vi.advanceTimersByTime(OPENING_BOUND_MS),
  };
  test.each([
    ['fails', 'the copy in memory is already there', true],
    ['fails', 'the copy in memory arrives after the failure', false],
    ['never opens', 'the copy in memory is already there', true],
    ['never opens', 'the copy in memory arrives after the bound', false],
  ] as const)('plays the copy in memory when the view %s: %s', async (failure, _, copiedFirst) => {
    vi.useFakeTimers();
    const { hook, audio } = player(stored);
    act(() => hook.result.current.togglePlay(stored));
    expect(audio.src).toBe('blob:stored-view');
    if (copiedFirst) hook.rerender({ history: [inMemory] });
    expect(audio.played).toEqual(['blob:stored-view']);
    await act(async () => failures[failure](audio));
    if (!copiedFirst) {
      expect(audio.played).toEqual(['blob:stored-view']);
      hook.rerender({ history: [inMemory] });
    }
    expect(audio.played).toEqual(['blob:stored-view', 'blob:in-memory']);
    await act(async () => audio.open());
    expect(hook.result.current.playingId).toBe('r1');
    expect(hook.result.current.loadedId).toBe('r1');
  });

  test('a view still opening before the bound keeps the press on it', async () => {
    vi.useFakeTimers();
    const { hook, audio } = player(stored);
    act(() => hook.result.current.togglePlay(stored));
    hook.rerender({ history: [inMemory] });
    await act(async () => vi.advanceTimersByTime(OPENING_BOUND_MS - 1));
    await act(async () => audio.open());
    await act(async () => vi.advanceTimersByTime(OPENING_BOUND_MS));
    expect(audio.played).toEqual(['blob:stored-view']);
    expect(hook.result.current.playingId).toBe('r1');
  });

  test('whose copy cannot be read either: the player lets go of it', async () => {
    const { hook, audio } = player(stored);
    act(() => hook.result.current.togglePlay(stored));
    await act(async () => audio.fail());
    hook.rerender({ history: [record('')] });
    expect(audio.played).toEqual(['blob:stored-view']);
    expect(hook.result.current.loadedId).toBeNull();
    expect(hook.result.current.playingId).toBeNull();
  });

  test('a pause before the failure is kept: nothing starts on its own', async () => {
    const { hook, audio } = player(stored);
    act(() => hook.result.current.togglePlay(stored));
    await act(async () => audio.open());
    expect(hook.result.current.playingId).toBe('r1');
    act(() => hook.result.current.togglePlay(stored));
    expect(hook.result.current.playingId).toBeNull();
    await act(async () => audio.fail());
    hook.rerender({ history: [inMemory] });
    expect(audio.played).toEqual(['blob:stored-view']);
  });
});
