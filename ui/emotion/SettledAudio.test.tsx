import { render } from '@testing-library/react';
import { afterEach, describe, expect, test, vi } from 'vitest';

import { OPENING_BOUND_MS, SettledAudio, settledSource } from './SettledAudio';

afterEach(() => {
  vi.useRealTimers();
});

const loading = (audio: HTMLAudioElement, readyState: number) => {
  Object.defineProperty(audio, 'networkState', { configurable: true, get: () => HTMLMediaElement.NETWORK_LOADING });
  Object.defineProperty(audio, 'readyState', { configurable: true, get: () => readyState });
};

test('a first source is set at once', () => {
  const { container } = render(<SettledAudio src="blob:first" aria-label="Ouvir" />);
  expect(container.querySelector('audio')!.getAttribute('src')).toBe('blob:first');
});

test('no source yet: none is given, and the first one comes at once', () => {
  const { container, rerender } = render(<SettledAudio src={null} />);
  const audio = container.querySelector('audio')!;
  expect(audio.hasAttribute('src')).toBe(false);
  rerender(<SettledAudio src="blob:memory" />);
  expect(audio.getAttribute('src')).toBe('blob:memory');
});

test.each([
  ['its head is read', 'loadedmetadata'],
  ['it fails', 'error'],
])('a source replaced while the element opens the last one waits until %s', (_, event) => {
  const { container, rerender } = render(<SettledAudio src="blob:stored" />);
  const audio = container.querySelector('audio')!;
  loading(audio, HTMLMediaElement.HAVE_NOTHING);
  rerender(<SettledAudio src="blob:memory" />);
  expect(audio.getAttribute('src')).toBe('blob:stored');
  audio.dispatchEvent(new Event(event));
  expect(audio.getAttribute('src')).toBe('blob:memory');
});

test('a source replaced once the element has its head is set at once, and only the newest one is kept', () => {
  const { container, rerender } = render(<SettledAudio src="blob:stored" />);
  const audio = container.querySelector('audio')!;
  loading(audio, HTMLMediaElement.HAVE_NOTHING);
  rerender(<SettledAudio src="blob:second" />);
  rerender(<SettledAudio src="blob:third" />);
  audio.dispatchEvent(new Event('loadedmetadata'));
  expect(audio.getAttribute('src')).toBe('blob:third');
  loading(audio, HTMLMediaElement.HAVE_METADATA);
  rerender(<SettledAudio src="blob:fourth" />);
  expect(audio.getAttribute('src')).toBe('blob:fourth');
});

test('a source replaced while the element opens one that neither opens nor fails is taken past the bound, and only then', () => {
  vi.useFakeTimers();
  const { container, rerender } = render(<SettledAudio src="blob:stored" />);
  const audio = container.querySelector('audio')!;
  loading(audio, HTMLMediaElement.HAVE_NOTHING);
  rerender(<SettledAudio src="blob:memory" />);
  vi.advanceTimersByTime(OPENING_BOUND_MS - 1);
  expect(audio.getAttribute('src')).toBe('blob:stored');
  vi.advanceTimersByTime(1);
  expect(audio.getAttribute('src')).toBe('blob:memory');
});

describe('an element the page drives itself', () => {
  test('a source asked for while nothing opens is given at once, in the same turn as what runs after it', () => {
    const audio = document.createElement('audio');
    const give = settledSource(audio);
    const given = vi.fn(() => audio.getAttribute('src'));
    give('blob:first', given);
    expect(given).toHaveReturnedWith('blob:first');
  });

  test('while the element opens a source, only the last source asked for is given, once it has settled; emptying waits too', () => {
    vi.useFakeTimers();
    const audio = document.createElement('audio');
    const load = vi.spyOn(audio, 'load').mockImplementation(() => {});
    const give = settledSource(audio);
    give('blob:first');
    loading(audio, HTMLMediaElement.HAVE_NOTHING);
    const dropped = vi.fn();
    const kept = vi.fn();
    give(null);
    give('blob:second', dropped);
    give('blob:third', kept);
    expect(audio.getAttribute('src')).toBe('blob:first');
    audio.dispatchEvent(new Event('error'));
    expect([audio.getAttribute('src'), dropped.mock.calls.length, kept.mock.calls.length]).toEqual([
      'blob:third',
      0,
      1,
    ]);

    give(null);
    expect(audio.getAttribute('src')).toBe('blob:third');
    vi.advanceTimersByTime(OPENING_BOUND_MS);
    expect([audio.hasAttribute('src'), load.mock.calls.length]).toEqual([false, 1]);
  });
});
