import { afterEach, beforeEach, expect, test, vi } from 'vitest';

import { waitForAudioReady } from './waitForAudioReady';

// jsdom loads no media: the players made here are told what happened.
let players: HTMLAudioElement[] = [];
beforeEach(() => {
  players = [];
  vi.spyOn(HTMLMediaElement.prototype, 'load').mockImplementation(function (this: HTMLMediaElement) {
    players.push(this as HTMLAudioElement);
  });
  vi.useFakeTimers();
});
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

test.each(['loadedmetadata', 'canplaythrough', 'error'])(
  'completes at the first "%s", once, and leaves no timer',
  async (event) => {
    let completions = 0;
    const ready = waitForAudioReady('http://127.0.0.1:9/outputs/temp_1.wav').then(() => completions++);
    expect(players[0].preload).toBe('metadata');
    expect(players[0].src).toBe('http://127.0.0.1:9/outputs/temp_1.wav');
    players[0].dispatchEvent(new Event(event));
    players[0].dispatchEvent(new Event('loadedmetadata'));
    await ready;
    expect(completions).toBe(1);
    expect(vi.getTimerCount()).toBe(0);
  },
);

test('completes after the time-out when nothing happens', async () => {
  let done = false;
  const ready = waitForAudioReady('http://127.0.0.1:9/a.wav', 500).then(() => (done = true));
  await vi.advanceTimersByTimeAsync(499);
  expect(done).toBe(false);
  await vi.advanceTimersByTimeAsync(1);
  await ready;
  expect(done).toBe(true);
});
