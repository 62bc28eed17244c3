import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';

import { createGenerationTimers, formatGenerationTime } from './generationTimers';

const KEYS = ['tts', 'clone', 'design', 'voiceDesign'];

beforeEach(() => {
  vi.useFakeTimers({ toFake: ['setInterval', 'clearInterval', 'setTimeout', 'clearTimeout', 'performance', 'Date'] });
});
afterEach(() => vi.useRealTimers());

describe('generation timers', () => {
  test.each([
    [0, '0.00s'],
    [3250, '3.25s'],
    [59_999, '60.00s'],
    [60_000, '1:00'],
    [125_400, '2:05'],
    [3_600_000, '60:00'],
  ])('%i ms reads %s', (ms, text) => {
    expect(formatGenerationTime(ms)).toBe(text);
  });

  test('the running key ticks every 100 ms; a stop records only when asked', () => {
    const timers = createGenerationTimers(KEYS);
    const seen: string[] = [];
    timers.subscribe(() => seen.push(timers.getLabel('tts')));
    expect(timers.getLabel('tts')).toBe('Último tempo: —');
    timers.start('tts');
    expect(timers.getLabel('tts')).toBe('Gerando: 0.00s');
    vi.advanceTimersByTime(250);
    expect(timers.getLabel('tts')).toBe('Gerando: 0.20s');
    expect(seen).toEqual(['Gerando: 0.00s', 'Gerando: 0.10s', 'Gerando: 0.20s']);
    vi.advanceTimersByTime(1000);
    timers.stop('tts', true);
    expect(timers.getLabel('tts')).toBe('Último tempo: 1.25s');
    timers.start('tts');
    vi.advanceTimersByTime(400);
    timers.stop('tts', false);
    // A failed run keeps the last successful time.
    expect(timers.getLabel('tts')).toBe('Último tempo: 1.25s');
    expect(vi.getTimerCount()).toBe(0);
  });

  test('starting another key replaces the running timer, and a stop for a key that does not run changes nothing', () => {
    const timers = createGenerationTimers(KEYS);
    timers.start('tts');
    vi.advanceTimersByTime(500);
    // The clone test overlaps the text-to-speech generation.
    timers.start('design');
    expect(timers.getLabel('tts')).toBe('Último tempo: —');
    vi.advanceTimersByTime(700);
    timers.stop('tts', true);
    expect(timers.getLabel('tts')).toBe('Último tempo: —');
    expect(timers.getLabel('design')).toBe('Gerando: 0.70s');
    timers.stop('design', true);
    expect(timers.getLabel('design')).toBe('Último tempo: 0.70s');
    timers.stop('design', true);
    expect(timers.getLabel('design')).toBe('Último tempo: 0.70s');
    expect(vi.getTimerCount()).toBe(0);
  });

  test('disposing stops the ticking', () => {
    const timers = createGenerationTimers(KEYS);
    timers.start('clone');
    timers.dispose();
    expect(vi.getTimerCount()).toBe(0);
    expect(timers.getLabel('clone')).toBe('Último tempo: —');
  });
});
