// The microphone recorder: permission, a 3-step countdown, 3 to 10 seconds of
// recording with a live level, and the file handed to `onRecorded`.

import { useCallback, useEffect, useRef, useState } from 'react';

import { errorText } from '../../lib/errorText';
import { audioContextClass, closeQuietly } from './audioContext';
import {
  CHUNK_MS,
  COUNTDOWN_STEPS,
  COUNTDOWN_STEP_MS,
  EARLY_STOP_MESSAGE,
  ELAPSED_REFRESH_MS,
  MAX_RECORDING_SECONDS,
  METER_WINDOW,
  MICROPHONE_CONSTRAINTS,
  MIN_RECORDING_SECONDS,
  RECORDING_INTERRUPTED_MESSAGE,
  RECORDING_NOT_PREPARED_MESSAGE,
  RECORDING_UNAVAILABLE_MESSAGE,
  describeMicrophoneError,
  meterLevel,
  nextRecorderStatus,
  pickRecordingType,
  recordingFile,
  type RecorderEvent,
  type RecorderStatus,
} from './voiceRecorder';

export interface VoiceRecorder {
  status: RecorderStatus;
  countdown: number;
  elapsedSeconds: number;
  level: number;
  error: string | null;
  canStop: boolean;
  start: () => void;
  stop: () => void;
  reset: () => void;
}

// What one run holds; a run is over once `session` has moved on.
interface Held {
  stream: MediaStream | null;
  recorder: MediaRecorder | null;
  chunks: Blob[];
  countdownTimer: ReturnType<typeof setInterval> | undefined;
  elapsedTimer: ReturnType<typeof setInterval> | undefined;
  autoStopTimer: ReturnType<typeof setTimeout> | undefined;
  meterFrame: number | undefined;
  meterContext: AudioContext | null;
  startedAt: number;
}

const nothingHeld = (): Held => ({
  stream: null,
  recorder: null,
  chunks: [],
  countdownTimer: undefined,
  elapsedTimer: undefined,
  autoStopTimer: undefined,
  meterFrame: undefined,
  meterContext: null,
  startedAt: 0,
});

const hasCapture = () =>
  typeof navigator !== 'undefined' &&
  typeof navigator.mediaDevices?.getUserMedia === 'function' &&
  typeof MediaRecorder !== 'undefined';

export function useVoiceRecorder(onRecorded: (file: File) => Promise<void> | void): VoiceRecorder {
  const [status, setStatus] = useState<RecorderStatus>('idle');
  const [countdown, setCountdown] = useState(COUNTDOWN_STEPS);
  const [elapsedSeconds, setElapsedSeconds] = useState(0);
  const [level, setLevel] = useState(0);
  const [error, setError] = useState<string | null>(null);

  // The status that transitions start from; the displayed one may lag.
  const statusRef = useRef<RecorderStatus>('idle');
  const held = useRef<Held>(nothingHeld());
  // Each start, reset and unmount begins a new session: a permission, a
  // stop or a preparation that answers for an older one is ignored.
  const session = useRef(0);
  const onRecordedRef = useRef(onRecorded);
  onRecordedRef.current = onRecorded;

  const send = useCallback((event: RecorderEvent) => {
    statusRef.current = nextRecorderStatus(statusRef.current, event);
    setStatus(statusRef.current);
  }, []);

  const release = useCallback(() => {
    const h = held.current;
    clearInterval(h.countdownTimer);
    clearInterval(h.elapsedTimer);
    clearTimeout(h.autoStopTimer);
    if (h.meterFrame !== undefined) cancelAnimationFrame(h.meterFrame);
    h.countdownTimer = h.elapsedTimer = h.autoStopTimer = h.meterFrame = undefined;
    h.stream?.getTracks().forEach((track) => track.stop());
    h.stream = null;
    if (h.meterContext) closeQuietly(h.meterContext);
    h.meterContext = null;
    setLevel(0);
  }, []);

  const fail = useCallback(
    (message: string) => {
      release();
      setError(message);
      send('fail');
    },
    [release, send],
  );

  // The meter is a nicety: without Web Audio the recording still works.
  const startMeter = useCallback((stream: MediaStream) => {
    const Context = audioContextClass();
    if (!Context) return;
    const h = held.current;
    try {
      const context = new Context();
      h.meterContext = context;
      const analyser = context.createAnalyser();
      analyser.fftSize = METER_WINDOW;
      context.createMediaStreamSource(stream).connect(analyser);
      // A context made outside a click may start suspended.
      if (context.state === 'suspended') context.resume().catch(() => {});
      const bytes = new Uint8Array(METER_WINDOW);
      const frame = () => {
        analyser.getByteTimeDomainData(bytes);
        setLevel(meterLevel(bytes));
        h.meterFrame = requestAnimationFrame(frame);
      };
      h.meterFrame = requestAnimationFrame(frame);
    } catch {
      if (h.meterContext) closeQuietly(h.meterContext);
      h.meterContext = null;
    }
  }, []);

  const deliver = useCallback(
    async (recorder: MediaRecorder, chosenType: string, run: number) => {
      const h = held.current;
      const file = recordingFile(h.chunks, recorder.mimeType, chosenType);
      h.recorder = null;
      h.chunks = [];
      release();
      try {
        await onRecordedRef.current(file);
        if (session.current === run) send('recorded');
      } catch (failure) {
        if (session.current !== run) return;
        setError(errorText(failure, RECORDING_NOT_PREPARED_MESSAGE));
        send('fail');
      }
    },
    [release, send],
  );

  const beginRecording = useCallback(
    (run: number) => {
      const h = held.current;
      const stream = h.stream;
      if (!stream) return;
      const chosenType = pickRecordingType();
      let recorder: MediaRecorder;
      try {
        recorder = chosenType ? new MediaRecorder(stream, { mimeType: chosenType }) : new MediaRecorder(stream);
        h.chunks = [];
        recorder.ondataavailable = (event) => {
          if (event.data && event.data.size > 0) h.chunks.push(event.data);
        };
        recorder.onerror = () => {
          if (session.current !== run) return;
          // The stop that follows an error must not deliver a broken file.
          recorder.onstop = null;
          h.recorder = null;
          fail(RECORDING_INTERRUPTED_MESSAGE);
        };
        recorder.onstop = () => {
          if (session.current === run) void deliver(recorder, chosenType, run);
        };
        recorder.start(CHUNK_MS);
      } catch {
        // An engine can offer a recorder that records no container at all.
        fail(RECORDING_UNAVAILABLE_MESSAGE);
        return;
      }
      h.recorder = recorder;
      h.startedAt = performance.now();
      setElapsedSeconds(0);
      send('countdown_finished');
      h.elapsedTimer = setInterval(() => {
        setElapsedSeconds(Math.min(MAX_RECORDING_SECONDS, (performance.now() - h.startedAt) / 1000));
      }, ELAPSED_REFRESH_MS);
      h.autoStopTimer = setTimeout(() => {
        if (recorder.state === 'recording') recorder.stop();
      }, MAX_RECORDING_SECONDS * 1000);
    },
    [deliver, fail, send],
  );

  // Leaves whatever runs without delivering a file.
  const abandon = useCallback(() => {
    session.current += 1;
    const recorder = held.current.recorder;
    if (recorder) {
      recorder.onstop = null;
      recorder.ondataavailable = null;
      recorder.onerror = null;
      if (recorder.state !== 'inactive') recorder.stop();
    }
    held.current.recorder = null;
    held.current.chunks = [];
    release();
  }, [release]);

  const start = useCallback(() => {
    const current = statusRef.current;
    if (current !== 'idle' && current !== 'preview' && current !== 'error') return;
    if (!hasCapture()) {
      setError(RECORDING_UNAVAILABLE_MESSAGE);
      send('fail');
      return;
    }
    abandon();
    const run = session.current;
    setError(null);
    setCountdown(COUNTDOWN_STEPS);
    setElapsedSeconds(0);
    send('request');
    navigator.mediaDevices.getUserMedia({ audio: MICROPHONE_CONSTRAINTS }).then(
      (stream) => {
        if (session.current !== run) {
          stream.getTracks().forEach((track) => track.stop());
          return;
        }
        const h = held.current;
        h.stream = stream;
        startMeter(stream);
        send('permission_granted');
        let remaining = COUNTDOWN_STEPS;
        h.countdownTimer = setInterval(() => {
          remaining -= 1;
          setCountdown(remaining);
          if (remaining > 0) return;
          clearInterval(h.countdownTimer);
          h.countdownTimer = undefined;
          beginRecording(run);
        }, COUNTDOWN_STEP_MS);
      },
      (failure: unknown) => {
        if (session.current === run) fail(describeMicrophoneError(failure));
      },
    );
  }, [abandon, beginRecording, fail, send, startMeter]);

  const stop = useCallback(() => {
    const recorder = held.current.recorder;
    if (statusRef.current !== 'recording' || !recorder || recorder.state !== 'recording') return;
    if (performance.now() - held.current.startedAt < MIN_RECORDING_SECONDS * 1000) {
      setError(EARLY_STOP_MESSAGE);
      return;
    }
    setError(null);
    recorder.stop();
  }, []);

  const reset = useCallback(() => {
    abandon();
    setError(null);
    setElapsedSeconds(0);
    send('reset');
  }, [abandon, send]);

  useEffect(() => abandon, [abandon]);

  return {
    status,
    countdown,
    elapsedSeconds,
    level,
    error,
    canStop: elapsedSeconds >= MIN_RECORDING_SECONDS,
    start,
    stop,
    reset,
  };
}
