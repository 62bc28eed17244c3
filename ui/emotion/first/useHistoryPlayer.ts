import { useCallback, useEffect, useRef, useState, type Dispatch, type SetStateAction } from 'react';

import { useSpectrumAnalyser } from '../../audio/player/useSpectrumAnalyser';
import type { CloudGenerationRecord } from '../../gemini/speech/cloudGenerationRecord';
import { geminiVoices } from '../../gemini/voices/cloudVoices';
import { WAV_HEAD_BYTES, wavDurationSeconds } from '../../audio/wav/wavFile';
import { releaseRecordUrls } from '../historyRecords';
import { OPENING_BOUND_MS, opening } from '../SettledAudio';
import type { Notify } from '../pageNotice';

const headDurations = new WeakMap<Blob, Promise<number | null>>();

function durationOf(blob: Blob): Promise<number | null> {
  let known = headDurations.get(blob);
  if (!known) {
    known = blob
      .slice(0, WAV_HEAD_BYTES)
      .arrayBuffer()
      .then(
        (head) => wavDurationSeconds(head, blob.size),
        () => null,
      );
    headDurations.set(blob, known);
  }
  return known;
}

export interface SegmentPreview {
  recordId: string;
  index: number;
}

// One shared element plays the records and the voice previews, with an
// analyser feeding the playing record's spectrum; segment previews play on
// an element of their own.
export function useHistoryPlayer(
  history: readonly CloudGenerationRecord[],
  setHistory: Dispatch<SetStateAction<CloudGenerationRecord[]>>,
  notify: Notify,
) {
  const audioRef = useRef<HTMLAudioElement | null>(null);
  const loadedRef = useRef<string | null>(null);
  const { bars, connect: connectSpectrum, start: startSpectrum, stop: stopSpectrum } = useSpectrumAnalyser();
  const segmentAudioRef = useRef<HTMLAudioElement | null>(null);
  const lastAudibleRef = useRef(1);
  const historyRef = useRef(history);
  historyRef.current = history;
  // the record a press asked to hear, until it is paused or let go
  const wantedRef = useRef<string | null>(null);
  const retakeRef = useRef<() => void>(() => {});
  // the element gave up opening its source (see OPENING_BOUND_MS), which
  // counts as a failure to read it
  const overdueRef = useRef(false);
  const giveUpRef = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  const [loadedId, setLoadedIdState] = useState<string | null>(null);
  const [playingId, setPlayingId] = useState<string | null>(null);
  const [previewVoice, setPreviewVoice] = useState<string | null>(null);
  const [currentTime, setCurrentTime] = useState(0);
  const [durations, setDurations] = useState<Record<string, number>>({});
  const [volume, setVolumeState] = useState(1);
  const [segmentPreview, setSegmentPreview] = useState<SegmentPreview | null>(null);

  const setLoaded = (id: string | null) => {
    loadedRef.current = id;
    setLoadedIdState(id);
  };

  useEffect(() => {
    const audio = new Audio();
    audio.preload = 'auto';
    audioRef.current = audio;
    const onEnded = () => {
      wantedRef.current = null;
      setPlayingId(null);
      setPreviewVoice(null);
      stopSpectrum();
    };
    const onTime = () => setCurrentTime(Number.isFinite(audio.currentTime) ? audio.currentTime : 0);
    const onDuration = () => {
      const id = loadedRef.current;
      if (id && Number.isFinite(audio.duration)) setDurations((known) => ({ ...known, [id]: audio.duration }));
    };
    const onError = () => retakeRef.current();
    audio.addEventListener('ended', onEnded);
    audio.addEventListener('error', onError);
    audio.addEventListener('timeupdate', onTime);
    audio.addEventListener('loadedmetadata', onDuration);
    audio.addEventListener('durationchange', onDuration);
    return () => {
      clearTimeout(giveUpRef.current);
      stopSpectrum();
      audio.pause();
      audio.removeEventListener('ended', onEnded);
      audio.removeEventListener('error', onError);
      audio.removeEventListener('timeupdate', onTime);
      audio.removeEventListener('loadedmetadata', onDuration);
      audio.removeEventListener('durationchange', onDuration);
      segmentAudioRef.current?.pause();
      segmentAudioRef.current = null;
    };
  }, [stopSpectrum]);

  // Read from each WAV's head: a hidden media element per record, built and
  // torn down at every change of the list, could lock the webview's main
  // thread against the shared element's audio source.
  useEffect(() => {
    let live = true;
    for (const record of history) {
      if (!record.url) continue;
      void durationOf(record.blob).then((seconds) => {
        if (!live || seconds === null) return;
        setDurations((known) => (known[record.id] === seconds ? known : { ...known, [record.id]: seconds }));
      });
    }
    return () => {
      live = false;
    };
  }, [history]);

  const idle = useCallback(() => {
    wantedRef.current = null;
    audioRef.current?.pause();
    setLoaded(null);
    setPlayingId(null);
    setCurrentTime(0);
    stopSpectrum();
  }, [stopSpectrum]);

  // The player lets go of a record whose audio goes away or is replaced.
  const release = useCallback(
    (recordId: string) => {
      if (loadedRef.current === recordId) idle();
    },
    [idle],
  );

  const setSource = (audio: HTMLAudioElement, url: string) => {
    overdueRef.current = false;
    audio.src = url;
  };

  const load = (record: CloudGenerationRecord): HTMLAudioElement | null => {
    const audio = audioRef.current;
    if (!audio || !record.url) return null;
    if (loadedRef.current !== record.id) {
      audio.pause();
      setSource(audio, record.url);
      setLoaded(record.id);
      setPlayingId(null);
      setPreviewVoice(null);
      audio.currentTime = 0;
      setCurrentTime(0);
      stopSpectrum();
    } else if (audio.src !== record.url && !opening(audio)) {
      // the same record, its stored audio now held in memory: the stored
      // file's view may no longer read once its entry is written again;
      // taken once the element has opened the view (see SettledAudio)
      const position = audio.currentTime;
      setSource(audio, record.url);
      audio.currentTime = position;
    }
    return audio;
  };

  const play = (audio: HTMLAudioElement, recordId: string) => {
    wantedRef.current = recordId;
    clearTimeout(giveUpRef.current);
    giveUpRef.current = setTimeout(() => {
      if (wantedRef.current !== recordId || !opening(audio)) return;
      overdueRef.current = true;
      retakeRef.current();
    }, OPENING_BOUND_MS);
    audio.play().then(
      () => {
        overdueRef.current = false;
        setPlayingId(recordId);
        startSpectrum();
      },
      (error: unknown) => console.error(error),
    );
  };

  // A press on a restored record whose stored view could not be read (it
  // goes stale once its entry is written again) or never opened plays the
  // record's copy in memory instead, at once or as soon as the copy is
  // there; the element already took a press, so it may start on its own.
  retakeRef.current = () => {
    const audio = audioRef.current;
    const recordId = wantedRef.current;
    if (!audio || !(audio.error || overdueRef.current) || recordId === null || loadedRef.current !== recordId) return;
    const record = historyRef.current.find((each) => each.id === recordId);
    if (!record?.url) return idle();
    if (record.url === audio.src) return;
    const position = audio.currentTime;
    setSource(audio, record.url);
    audio.currentTime = position;
    play(audio, recordId);
  };
  useEffect(() => {
    retakeRef.current();
  }, [history]);

  const togglePlay = (record: CloudGenerationRecord) => {
    if (!record.url) {
      notify('info', 'Este audio nao esta mais disponivel para reproducao. Gere uma nova versao.');
      return;
    }
    const audio = load(record);
    if (!audio) return;
    if (playingId === record.id) {
      wantedRef.current = null;
      audio.pause();
      setPlayingId(null);
      stopSpectrum();
      return;
    }
    if (audio.ended) audio.currentTime = 0;
    connectSpectrum(audio);
    play(audio, record.id);
  };

  const seek = (record: CloudGenerationRecord, seconds: number) => {
    const audio = load(record);
    if (!audio) return;
    audio.currentTime = seconds;
    setCurrentTime(seconds);
  };

  const setVolume = (value: number) => {
    const next = Math.min(1, Math.max(0, Number.isFinite(value) ? value : 0));
    if (next > 0) lastAudibleRef.current = next;
    if (audioRef.current) audioRef.current.volume = next;
    setVolumeState(next);
  };
  const toggleMute = () => setVolume(volume > 0 ? 0 : lastAudibleRef.current);

  const toggleVoicePreview = (voiceName: string) => {
    const voice = geminiVoices.find((each) => each.name === voiceName);
    const audio = audioRef.current;
    if (!voice?.preview || !audio) {
      notify('warning', 'Prévia não disponível para esta voz.');
      return;
    }
    if (previewVoice === voice.name) {
      audio.pause();
      setPreviewVoice(null);
      return;
    }
    audio.pause();
    wantedRef.current = null;
    setSource(audio, voice.preview);
    setLoaded(null);
    setPlayingId(null);
    setCurrentTime(0);
    stopSpectrum();
    audio.play().catch((error: unknown) => console.error(error));
    setPreviewVoice(voice.name);
  };

  const stopSegmentPreview = useCallback((recordId?: string, index?: number) => {
    setSegmentPreview((current) => {
      if (!current || (recordId !== undefined && (current.recordId !== recordId || current.index !== index)))
        return current;
      segmentAudioRef.current?.pause();
      segmentAudioRef.current = null;
      return null;
    });
  }, []);

  const toggleSegmentPreview = (record: CloudGenerationRecord, index: number) => {
    const segment = record.segments?.find((each) => each.index === index);
    if (!segment?.url) {
      notify('warning', 'Esta etapa não está disponível para prévia. Gere o áudio novamente.');
      return;
    }
    if (segmentPreview?.recordId === record.id && segmentPreview.index === index) {
      segmentAudioRef.current?.pause();
      segmentAudioRef.current = null;
      setSegmentPreview(null);
      return;
    }
    segmentAudioRef.current?.pause();
    const element = new Audio(segment.url);
    element.volume = volume;
    segmentAudioRef.current = element;
    element.addEventListener('ended', () => {
      if (segmentAudioRef.current === element) setSegmentPreview(null);
    });
    element.play().then(
      () => setSegmentPreview({ recordId: record.id, index }),
      () => notify('error', 'Não foi possível reproduzir esta etapa.'),
    );
  };

  const remove = (record: CloudGenerationRecord) => {
    if (!window.confirm('Excluir este áudio do histórico local? Esta ação não pode ser desfeita.')) return;
    releaseRecordUrls(record);
    setHistory((list) => list.filter((each) => each.id !== record.id));
    release(record.id);
  };

  return {
    loadedId,
    playingId,
    previewVoice,
    currentTime,
    durations,
    volume,
    bars,
    segmentPreview,
    togglePlay,
    seek,
    setVolume,
    toggleMute,
    toggleVoicePreview,
    toggleSegmentPreview,
    stopSegmentPreview,
    release,
    remove,
  };
}

export type HistoryPlayer = ReturnType<typeof useHistoryPlayer>;
