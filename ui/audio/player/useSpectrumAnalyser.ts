// The spectrum of a playing media element: its sound goes through an
// analyser on its way out, and while it plays each animation frame turns the
// analyser's frequency values into the bars that AudioSpectrum draws.

import { useCallback, useEffect, useRef, useState } from 'react';

const BAR_COUNT = 18;
export const IDLE_SPECTRUM_BARS: readonly number[] = Object.freeze(Array<number>(BAR_COUNT).fill(8));
const FFT_SIZE = 256;

// Bar b is the mean of one group of frequency values, scaled into 4..24;
// the values past the last whole group are never read.
export function spectrumBars(values: ArrayLike<number>): number[] {
  const group = Math.max(1, Math.floor(values.length / BAR_COUNT));
  const bars: number[] = [];
  for (let bar = 0; bar < BAR_COUNT; bar += 1) {
    let sum = 0;
    for (let at = bar * group; at < bar * group + group; at += 1) sum += values[at] ?? 0;
    bars.push(Math.min(24, Math.max(4, (sum / group / 255) * 24)));
  }
  return bars;
}

interface AnalyserGraph {
  context: AudioContext;
  analyser: AnalyserNode;
  values: Uint8Array<ArrayBuffer>;
}

export interface SpectrumAnalyser {
  bars: readonly number[];
  // Before a play: routes the element's sound through the analyser (once;
  // the graph keeps its first element) and wakes the audio context. Where
  // no graph can be made the element plays without a spectrum.
  connect: (audio: HTMLMediaElement) => void;
  start: () => void;
  // Back to the idle bars.
  stop: () => void;
}

export function useSpectrumAnalyser(): SpectrumAnalyser {
  const graph = useRef<AnalyserGraph | null>(null);
  const frame = useRef(0);
  const [bars, setBars] = useState<readonly number[]>(IDLE_SPECTRUM_BARS);

  const stop = useCallback(() => {
    cancelAnimationFrame(frame.current);
    frame.current = 0;
    setBars(IDLE_SPECTRUM_BARS);
  }, []);

  const start = useCallback(() => {
    const current = graph.current;
    if (!current) return;
    cancelAnimationFrame(frame.current);
    const draw = () => {
      current.analyser.getByteFrequencyData(current.values);
      setBars(spectrumBars(current.values));
      frame.current = requestAnimationFrame(draw);
    };
    frame.current = requestAnimationFrame(draw);
  }, []);

  const connect = useCallback((audio: HTMLMediaElement) => {
    if (!graph.current) {
      try {
        const context = new AudioContext();
        const analyser = context.createAnalyser();
        analyser.fftSize = FFT_SIZE;
        context.createMediaElementSource(audio).connect(analyser);
        analyser.connect(context.destination);
        graph.current = { context, analyser, values: new Uint8Array(analyser.frequencyBinCount) };
      } catch (error) {
        console.warn('Espectro indisponível:', error);
      }
    }
    void graph.current?.context.resume().catch(() => undefined);
  }, []);

  useEffect(
    () => () => {
      cancelAnimationFrame(frame.current);
      void graph.current?.context.close().catch(() => undefined);
      graph.current = null;
    },
    [],
  );

  return { bars, connect, start, stop };
}
