import { act, renderHook } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';

import { IDLE_SPECTRUM_BARS, spectrumBars, useSpectrumAnalyser } from './useSpectrumAnalyser';

const floor = (count: number) => Array<number>(count).fill(4);

describe('spectrumBars', () => {
  // 128 values, as the players' analyser gives, set in runs of [value, from, to)
  const values = (...runs: [value: number, from: number, to?: number][]) => {
    const made = new Uint8Array(128);
    for (const [value, from, to] of runs) made.fill(value, from, to);
    return made;
  };
  test.each([
    {
      case: 'eighteen means of seven values each; the top two values are never read',
      values: values([255, 0, 7], [51, 7, 14], [255, 126]),
      bars: [24, 4.8, ...floor(16)],
    },
    { case: 'silence stays on the floor', values: values(), bars: floor(18) },
    {
      case: 'fewer values than bars: one value a bar, the rest on the floor',
      values: new Uint8Array(4).fill(255),
      bars: [24, 24, 24, 24, ...floor(14)],
    },
  ])('$case', ({ values, bars }) => {
    const made = spectrumBars(values);
    expect(made).toHaveLength(18);
    made.forEach((bar, index) => expect(bar).toBeCloseTo(bars[index]));
  });

  test('the idle bars are eighteen of 8', () => {
    expect(IDLE_SPECTRUM_BARS).toEqual(Array(18).fill(8));
  });
});

// jsdom has no Web Audio: a graph that keeps what the hook made of it, whose
// analyser reports the values the test sets.
class FakeAudioContext {
  static made: FakeAudioContext[] = [];
  values = new Uint8Array(128);
  sources: unknown[] = [];
  analysers: { fftSize: number }[] = [];
  reads = 0;
  resumed = 0;
  closed = false;
  destination = {};
  constructor() {
    FakeAudioContext.made.push(this);
  }
  createMediaElementSource(element: unknown) {
    this.sources.push(element);
    return { connect: () => {} };
  }
  createAnalyser() {
    const analyser = {
      fftSize: 2048,
      frequencyBinCount: 128,
      connect: () => {},
      getByteFrequencyData: (into: Uint8Array) => {
        this.reads += 1;
        into.set(this.values);
      },
    };
    this.analysers.push(analyser);
    return analyser;
  }
  resume() {
    this.resumed += 1;
    return Promise.resolve();
  }
  close() {
    this.closed = true;
    return Promise.resolve();
  }
}

beforeEach(() => {
  FakeAudioContext.made = [];
  vi.stubGlobal('AudioContext', FakeAudioContext);
  vi.useFakeTimers({ toFake: ['requestAnimationFrame', 'cancelAnimationFrame'] });
});
afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

const nextFrame = () => act(() => vi.advanceTimersToNextFrame());

describe('useSpectrumAnalyser', () => {
  test('one graph for the element; each frame draws the analyser’s values until it stops', () => {
    const { result } = renderHook(() => useSpectrumAnalyser());
    const element = document.createElement('audio');
    act(() => result.current.connect(element));
    act(() => result.current.connect(element));
    const [graph] = FakeAudioContext.made;
    expect(FakeAudioContext.made).toHaveLength(1);
    expect(graph.sources).toEqual([element]);
    expect(graph.analysers.map((analyser) => analyser.fftSize)).toEqual([256]);
    expect(graph.resumed).toBe(2);

    expect(result.current.bars).toEqual(IDLE_SPECTRUM_BARS);
    act(() => result.current.start());
    graph.values.fill(255);
    nextFrame();
    expect(result.current.bars).toEqual(Array(18).fill(24));
    graph.values.fill(0);
    nextFrame();
    expect(result.current.bars).toEqual(floor(18));

    act(() => result.current.stop());
    const reads = graph.reads;
    nextFrame();
    expect(result.current.bars).toEqual(IDLE_SPECTRUM_BARS);
    expect(graph.reads).toBe(reads);
  });

  test('a page without Web Audio plays without a spectrum', () => {
    vi.stubGlobal(
      'AudioContext',
      class {
        constructor() {
          throw new DOMException('no audio device', 'NotSupportedError');
        }
      },
    );
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    const { result } = renderHook(() => useSpectrumAnalyser());
    expect(() => act(() => result.current.connect(document.createElement('audio')))).not.toThrow();
    expect(warn).toHaveBeenCalledWith('Espectro indisponível:', expect.any(DOMException));
    act(() => result.current.start());
    nextFrame();
    expect(result.current.bars).toEqual(IDLE_SPECTRUM_BARS);
  });

  test('its end closes the graph and reads no more frames', () => {
    const { result, unmount } = renderHook(() => useSpectrumAnalyser());
    act(() => result.current.connect(document.createElement('audio')));
    act(() => result.current.start());
    nextFrame();
    const [graph] = FakeAudioContext.made;
    const reads = graph.reads;
    unmount();
    nextFrame();
    expect(graph.closed).toBe(true);
    expect(graph.reads).toBe(reads);
  });
});
