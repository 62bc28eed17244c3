// The batch page's players: one shared player for every result card, with
// its time, volume and spectrum, and one player for a single segment. Every
// change of the results list resets the shared player and makes the
// results' addresses anew.

import { useCallback, useEffect, useRef, useState } from 'react';

import { useSpectrumAnalyser } from '../audio/player/useSpectrumAnalyser';
import type { BatchResult } from './batchResults';

export interface BatchPlayer {
  urls: (string | null)[];
  active: number | null;
  playing: number | null;
  currentTime: number;
  durations: Record<number, number>;
  volume: number;
  bars: readonly number[];
  playingSegment: string | null;
  togglePlay: (position: number) => void;
  seek: (position: number, time: number) => void;
  setVolume: (volume: number) => void;
  toggleMute: () => void;
  toggleSegment: (position: number, index: number) => void;
}

export const segmentKey = (position: number, index: number) => `${position}:segment:${index}`;

interface SegmentPlayer {
  key: string;
  audio: HTMLAudioElement;
  url: string;
}

export function useBatchPlayer(
  results: readonly BatchResult[],
  onSegmentError: (message: string) => void,
): BatchPlayer {
  const player = useRef<HTMLAudioElement | null>(null);
  const { bars, connect: connectSpectrum, start: startSpectrum, stop: stopSpectrum } = useSpectrumAnalyser();
  const activeRef = useRef<number | null>(null);
  const urlsRef = useRef<(string | null)[]>([]);
  const segment = useRef<SegmentPlayer | null>(null);
  const lastVolume = useRef(1);
  const [urls, setUrls] = useState<(string | null)[]>([]);
  const [active, setActiveState] = useState<number | null>(null);
  const [playing, setPlaying] = useState<number | null>(null);
  const [currentTime, setCurrentTime] = useState(0);
  const [durations, setDurations] = useState<Record<number, number>>({});
  const [volume, setVolumeState] = useState(1);
  const [playingSegment, setPlayingSegment] = useState<string | null>(null);

  const setActive = (position: number | null) => {
    activeRef.current = position;
    setActiveState(position);
  };
  const noteDuration = useCallback((position: number, seconds: number) => {
    if (Number.isFinite(seconds) && seconds > 0)
      setDurations((known) => (known[position] === seconds ? known : { ...known, [position]: seconds }));
  }, []);

  const stopSegment = useCallback(() => {
    const current = segment.current;
    if (!current) return;
    segment.current = null;
    current.audio.pause();
    current.audio.removeAttribute('src');
    URL.revokeObjectURL(current.url);
    setPlayingSegment(null);
  }, []);

  // The shared player lives as long as the page.
  useEffect(() => {
    const audio = new Audio();
    audio.preload = 'metadata';
    player.current = audio;
    const listeners = new AbortController();
    const options = { signal: listeners.signal };
    audio.addEventListener('ended', () => (setPlaying(null), stopSpectrum()), options);
    audio.addEventListener('timeupdate', () => setCurrentTime(audio.currentTime), options);
    const learn = () => activeRef.current !== null && noteDuration(activeRef.current, audio.duration);
    audio.addEventListener('loadedmetadata', learn, options);
    audio.addEventListener('durationchange', learn, options);
    return () => {
      listeners.abort();
      stopSpectrum();
      stopSegment();
      audio.pause();
      audio.removeAttribute('src');
      player.current = null;
    };
  }, [noteDuration, stopSpectrum, stopSegment]);

  // New addresses for each list; the old ones go with it. Each address is
  // probed once for the file's own duration.
  useEffect(() => {
    const audio = player.current;
    setDurations({});
    setCurrentTime(0);
    setActive(null);
    setPlaying(null);
    stopSpectrum();
    audio?.pause();
    audio?.removeAttribute('src');
    const made = results.map((result) => (result.audioBlob.size > 0 ? URL.createObjectURL(result.audioBlob) : null));
    urlsRef.current = made;
    setUrls(made);
    const probes = made.map((url, position) => {
      if (!url) return null;
      const probe = new Audio();
      probe.preload = 'metadata';
      probe.addEventListener('loadedmetadata', () => noteDuration(position, probe.duration), { once: true });
      probe.src = url;
      return probe;
    });
    return () => {
      for (const probe of probes) probe?.removeAttribute('src');
      for (const url of made) if (url) URL.revokeObjectURL(url);
    };
  }, [results, noteDuration, stopSpectrum]);

  const load = useCallback(
    (position: number): HTMLAudioElement | null => {
      const audio = player.current;
      const url = urlsRef.current[position];
      if (!audio || !url) return null;
      if (activeRef.current !== position) {
        audio.pause();
        audio.src = url;
        setActive(position);
        setPlaying(null);
        setCurrentTime(0);
        stopSpectrum();
      }
      return audio;
    },
    [stopSpectrum],
  );

  const togglePlay = useCallback(
    (position: number) => {
      const audio = load(position);
      if (!audio) return;
      if (playing === position) {
        audio.pause();
        setPlaying(null);
        stopSpectrum();
        return;
      }
      if (audio.ended) audio.currentTime = 0;
      connectSpectrum(audio);
      audio.play().then(
        () => {
          if (activeRef.current !== position) return;
          setPlaying(position);
          startSpectrum();
        },
        (error: unknown) => console.error('Não foi possível reproduzir o áudio:', error),
      );
    },
    [load, playing, connectSpectrum, startSpectrum, stopSpectrum],
  );

  const seek = useCallback(
    (position: number, time: number) => {
      const audio = load(position);
      if (!audio) return;
      audio.currentTime = time;
      setCurrentTime(time);
    },
    [load],
  );

  const setVolume = useCallback((value: number) => {
    const clamped = Math.min(1, Math.max(0, Number.isFinite(value) ? value : 0));
    if (clamped > 0) lastVolume.current = clamped;
    if (player.current) player.current.volume = clamped;
    setVolumeState(clamped);
  }, []);

  const toggleMute = useCallback(() => setVolume(volume > 0 ? 0 : lastVolume.current), [setVolume, volume]);

  const toggleSegment = useCallback(
    (position: number, index: number) => {
      const found = results[position]?.segments.find((entry) => entry.index === index);
      if (!found) return;
      const key = segmentKey(position, index);
      const wasPlaying = segment.current?.key === key;
      stopSegment();
      if (wasPlaying) return;
      const url = URL.createObjectURL(found.audioBlob);
      const audio = new Audio(url);
      const own: SegmentPlayer = { key, audio, url };
      segment.current = own;
      audio.addEventListener('ended', () => segment.current === own && stopSegment(), { once: true });
      audio.play().then(
        () => segment.current === own && setPlayingSegment(key),
        (error: unknown) => {
          console.error('Não foi possível reproduzir a etapa:', error);
          if (segment.current === own) stopSegment();
          onSegmentError('Não foi possível reproduzir esta etapa.');
        },
      );
    },
    [results, stopSegment, onSegmentError],
  );

  return {
    urls,
    active,
    playing,
    currentTime,
    durations,
    volume,
    bars,
    playingSegment,
    togglePlay,
    seek,
    setVolume,
    toggleMute,
    toggleSegment,
  };
}
