import { useCallback, useEffect, useRef, useState, type SetStateAction } from 'react';

import type { CloudGenerationRecord } from '../../gemini/speech/cloudGenerationRecord';
import { loadEmotion2Draft, loadEmotion2Review, saveEmotion2Draft, saveEmotion2Review } from './emotion2Drafts';
import { loadFavoriteVoices, saveFavoriteVoices, type FavoriteVoice } from './emotion2Favorites';
import { emotion2HistoryRules, loadAudioHistory, saveAudioHistory } from './emotion2History';
import { loadEmotion2Settings, saveEmotion2Settings, type Emotion2Settings } from './emotion2Settings';
import { releaseRecordUrls } from '../historyRecords';
import { createHistoryWriteGate } from '../historyWriteGate';
import { useStoredAudioReady } from '../storedAudio';
import type { HumanizationReview } from '../humanizationReview';

export const SETTINGS_WRITE_FAILED = 'Não foi possível salvar os ajustes locais neste dispositivo.';
export const FAVORITES_WRITE_FAILED = 'Não foi possível salvar suas vozes favoritas neste dispositivo.';
export const DRAFT_WRITE_FAILED = 'Não foi possível salvar o rascunho neste dispositivo.';
export const REVIEW_WRITE_FAILED =
  'Não foi possível salvar a versão humanizada revisada. A transcrição original continua salva.';
export const HISTORY_READ_FAILED =
  'Não foi possível abrir o histórico local. Baixe seus novos áudios antes de fechar o app.';
export const HISTORY_WRITE_FAILED =
  'Não foi possível salvar o histórico neste dispositivo. Baixe os áudios antes de fechar o app.';

export type ProjectMap = ReadonlyMap<string, number>;

export interface HistoryState {
  records: CloudGenerationRecord[];
  projects: ProjectMap;
}

function readAtOpen() {
  const settings = loadEmotion2Settings();
  const transcript = loadEmotion2Draft();
  return { settings, transcript, favorites: loadFavoriteVoices(), review: loadEmotion2Review(transcript, settings) };
}

// What the second emotion page keeps on the device: read before the first
// display (the history a moment later), written after every change. A
// failed write shows the storage notice and stops the writes of that key
// until the page opens again; nothing stored is removed because of a failure.
export function useEmotion2Persistence(mountedRef: { readonly current: boolean }) {
  const [opened] = useState(readAtOpen);
  const [settings, setSettings] = useState<Emotion2Settings>(opened.settings);
  const [favorites, setFavorites] = useState<FavoriteVoice[]>(opened.favorites);
  const [transcript, setTranscriptState] = useState(opened.transcript);
  const [review, setReview] = useState<HumanizationReview | null>(opened.review);
  const [storageNotice, setStorageNotice] = useState('');
  const [history, setHistoryState] = useState<HistoryState>({ records: [], projects: new Map() });
  const [historyLoaded, setHistoryLoaded] = useState(false);
  const historyRef = useRef(history);
  historyRef.current = history;
  const writableRef = useRef(false);
  const historyGate = useRef(createHistoryWriteGate());

  // A key whose write failed is not written again while the page is open.
  const stopped = useRef(new Set<string>());
  const attempt = useCallback(
    (write: () => void, failure: string) => {
      if (stopped.current.has(failure)) return;
      try {
        write();
      } catch {
        stopped.current.add(failure);
        if (mountedRef.current) setStorageNotice(failure);
      }
    },
    [mountedRef],
  );

  // The first run of each is the write-back of what was read, sanitised.
  useEffect(() => attempt(() => saveEmotion2Settings(settings), SETTINGS_WRITE_FAILED), [settings, attempt]);
  useEffect(() => attempt(() => saveFavoriteVoices(favorites), FAVORITES_WRITE_FAILED), [favorites, attempt]);
  useEffect(() => attempt(() => saveEmotion2Review(review), REVIEW_WRITE_FAILED), [review, attempt]);

  const setTranscript = useCallback(
    (text: string) => {
      setTranscriptState(text);
      attempt(() => saveEmotion2Draft(text), DRAFT_WRITE_FAILED);
    },
    [attempt],
  );

  useEffect(() => {
    let open = true;
    loadAudioHistory().then(
      ({ audios, projects }) => {
        if (!open) return audios.forEach(releaseRecordUrls);
        writableRef.current = true;
        historyGate.current.restored(audios);
        setHistoryState({ records: audios, projects });
        setHistoryLoaded(true);
      },
      () => {
        if (!open) return;
        setStorageNotice(HISTORY_READ_FAILED);
        setHistoryLoaded(true);
      },
    );
    return () => {
      open = false;
    };
  }, []);

  // The restored list is not written back, and after a failed write only a
  // list with less audio is tried (see the gate).
  useEffect(() => {
    const gate = historyGate.current;
    if (!historyLoaded || !writableRef.current || !gate.admit(history.records)) return;
    const { records } = history;
    saveAudioHistory(records, history.projects).then(
      () => gate.stored(),
      () => {
        gate.failed(records);
        if (mountedRef.current) setStorageNotice(HISTORY_WRITE_FAILED);
      },
    );
  }, [history, historyLoaded, mountedRef]);

  const setHistory = useCallback((change: SetStateAction<HistoryState>) => {
    setHistoryState((current) => {
      const next = typeof change === 'function' ? change(current) : change;
      historyRef.current = next;
      return next;
    });
  }, []);

  const replaceRecord = useCallback(
    (from: CloudGenerationRecord, to: CloudGenerationRecord) =>
      setHistory((state) => ({ ...state, records: state.records.map((each) => (each === from ? to : each)) })),
    [setHistory],
  );
  useStoredAudioReady(history.records, replaceRecord, emotion2HistoryRules);

  // For a job that ends after the page closed: the list as it was left,
  // changed, written without a notice.
  const writeHistoryAfterClose = useCallback((change: (state: HistoryState) => HistoryState) => {
    if (!writableRef.current || historyGate.current.failing) return;
    const next = change(historyRef.current);
    historyRef.current = next;
    saveAudioHistory(next.records, next.projects).catch(() => {});
  }, []);

  return {
    settings,
    setSettings,
    favorites,
    setFavorites,
    transcript,
    setTranscript,
    review,
    setReview,
    storageNotice,
    setStorageNotice,
    history,
    historyRef,
    historyLoaded,
    setHistory,
    writeHistoryAfterClose,
  };
}
