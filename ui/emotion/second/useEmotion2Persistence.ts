import { useCallback, useEffect, useReducer, useRef, useState } from 'react';

import type { CloudGenerationRecord } from '../../gemini/speech/cloudGenerationRecord';
import { loadEmotion2Draft, loadEmotion2Review, saveEmotion2Draft, saveEmotion2Review } from './emotion2Drafts';
import { loadFavoriteVoices, saveFavoriteVoices, type FavoriteVoice } from './emotion2Favorites';
import { emotion2HistoryRules, loadAudioHistory, saveAudioHistory, saveLateAudioRecord } from './emotion2History';
import { emotion2FormReducer, openedEmotion2Form } from './emotion2PageForm';
import { loadEmotion2Settings, saveEmotion2Settings } from './emotion2Settings';
import { releaseRecordUrls } from '../historyRecords';
import { createHistoryWriteGate } from '../historyWriteGate';
import { useStoredAudioReady } from '../storedAudio';
import type { HumanizationReview } from '../humanizationReview';
import type { PageLife } from '../usePageLife';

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

export type SaveAfterClose = (record: CloudGenerationRecord, mode: 'add' | 'replace', projectIndex?: number) => void;

function readAtOpen() {
  const settings = loadEmotion2Settings();
  const transcript = loadEmotion2Draft();
  return { settings, transcript, favorites: loadFavoriteVoices(), review: loadEmotion2Review(transcript, settings) };
}

// What the second emotion page keeps on the device: read before the first
// display (the history a moment later), written after every change. A
// failed write shows the storage notice and stops the writes of that key
// until the page opens again; nothing stored is removed because of a failure.
export function useEmotion2Persistence(life: PageLife) {
  const [opened] = useState(readAtOpen);
  const [form, dispatch] = useReducer(emotion2FormReducer, opened, openedEmotion2Form);
  const [favorites, setFavorites] = useState<FavoriteVoice[]>(opened.favorites);
  const [review, setReview] = useState<HumanizationReview | null>(opened.review);
  const [storageNotice, setStorageNotice] = useState('');
  const [history, setHistory] = useState<HistoryState>({ records: [], projects: new Map() });
  const [historyLoaded, setHistoryLoaded] = useState(false);
  // whether the history was read, and so may be written
  const writable = useRef(false);
  const historyGate = useRef(createHistoryWriteGate());

  // A key whose write failed is not written again while the page is open.
  const stopped = useRef(new Set<string>());
  const attempt = useCallback((write: () => void, failure: string) => {
    if (stopped.current.has(failure)) return;
    try {
      write();
    } catch {
      stopped.current.add(failure);
      setStorageNotice(failure);
    }
  }, []);

  // The first run of each is the write-back of what was read, sanitised.
  const { settings } = form;
  useEffect(() => attempt(() => saveEmotion2Settings(settings), SETTINGS_WRITE_FAILED), [settings, attempt]);
  useEffect(() => attempt(() => saveFavoriteVoices(favorites), FAVORITES_WRITE_FAILED), [favorites, attempt]);
  useEffect(() => attempt(() => saveEmotion2Review(review), REVIEW_WRITE_FAILED), [review, attempt]);

  // The draft is written as the user changes it, never back at the opening.
  const saveDraft = useCallback(
    (text: string) => attempt(() => saveEmotion2Draft(text), DRAFT_WRITE_FAILED),
    [attempt],
  );

  useEffect(() => {
    const page = life();
    loadAudioHistory().then(
      ({ audios, projects }) => {
        if (page.aborted) return audios.forEach(releaseRecordUrls);
        writable.current = true;
        historyGate.current.restored(audios);
        setHistory({ records: audios, projects });
        setHistoryLoaded(true);
      },
      () => {
        if (page.aborted) return;
        setStorageNotice(HISTORY_READ_FAILED);
        setHistoryLoaded(true);
      },
    );
  }, [life]);

  // The restored list is not written back, and after a failed write only a
  // list with less audio is tried (see the gate).
  useEffect(() => {
    const gate = historyGate.current;
    if (!historyLoaded || !writable.current || !gate.admit(history.records)) return;
    const { records } = history;
    const page = life();
    saveAudioHistory(records, history.projects).then(
      () => gate.stored(),
      () => {
        gate.failed(records);
        if (!page.aborted) setStorageNotice(HISTORY_WRITE_FAILED);
      },
    );
  }, [life, history, historyLoaded]);

  const replaceRecord = useCallback(
    (from: CloudGenerationRecord, to: CloudGenerationRecord) =>
      setHistory((state) => ({ ...state, records: state.records.map((each) => (each === from ? to : each)) })),
    [],
  );
  useStoredAudioReady(history.records, replaceRecord, emotion2HistoryRules);

  // For a job that ends after the page closed: written without a notice,
  // while the history is being written.
  const saveAfterClose = useCallback<SaveAfterClose>((record, mode, projectIndex) => {
    if (!writable.current || historyGate.current.failing) return;
    saveLateAudioRecord(record, mode, projectIndex).catch(() => {});
  }, []);

  return {
    form,
    dispatch,
    saveDraft,
    favorites,
    setFavorites,
    review,
    setReview,
    storageNotice,
    setStorageNotice,
    history,
    historyLoaded,
    setHistory,
    saveAfterClose,
  };
}
