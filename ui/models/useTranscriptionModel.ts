// The page's transcription model: the last status stored, the prepare
// button's download request, the preparation that the transcription of the
// clone and voice-saving modes waits for, and the texts these two panels show
// about it.

import { useCallback, useEffect, useMemo, useRef, useState, type Dispatch, type SetStateAction } from 'react';

import type { AppMode } from '../lib/appModes';
import type { BackendClient } from '../lib/backendClient';
import type { TranscriptionModelStatus } from '../lib/backendRecords';
import { failureText } from '../lib/networkFailure';
import {
  describeTranscriptionStatus,
  failedTranscriptionStatus,
  filterTranscriptionMessage,
  isTranscriptionBusy,
  isTranscriptionFailed,
  prepareTranscriptionModel,
  readTranscriptionStatus,
  requestTranscriptionDownload,
  sameTranscriptionStatus,
  TRANSCRIPTION_FAILURE_TEXT,
  transcriptionButtonLabel,
  transcriptionNeedsAction,
  transcriptionPercent,
} from './transcriptionModel';

// The two panels that transcribe a reference recording.
export type TranscriptionPanel = 'clone' | 'design';

export interface TranscriptionNotice {
  info: string | null;
  error: string | null;
}

const NO_NOTICE: TranscriptionNotice = { info: null, error: null };

const panelOf = (mode: AppMode): TranscriptionPanel | null => (mode === 'clone' || mode === 'design' ? mode : null);

export interface TranscriptionModelOptions {
  client: BackendClient;
  backendOnline: boolean | null;
  mode: AppMode;
  setPageMessage: Dispatch<SetStateAction<string | null>>;
}

export function useTranscriptionModel({ client, backendOnline, mode, setPageMessage }: TranscriptionModelOptions) {
  const [status, setStatus] = useState<TranscriptionModelStatus | null>(null);
  const statusRef = useRef(status);
  const [isStartingTranscriptionDownload, setStarting] = useState(false);
  const [notices, setNotices] = useState<Record<TranscriptionPanel, TranscriptionNotice>>({
    clone: NO_NOTICE,
    design: NO_NOTICE,
  });
  const modeRef = useRef(mode);
  modeRef.current = mode;

  const applyTranscriptionStatus = useCallback((next: TranscriptionModelStatus | null) => {
    if (!next || sameTranscriptionStatus(statusRef.current, next)) return;
    statusRef.current = next;
    setStatus(next);
  }, []);

  const failTranscription = useCallback(
    (text: string) => {
      const filtered = filterTranscriptionMessage(text);
      applyTranscriptionStatus(failedTranscriptionStatus(filtered));
      return filtered;
    },
    [applyTranscriptionStatus],
  );

  const setTranscriptionNotice = useCallback((panel: TranscriptionPanel, notice: TranscriptionNotice) => {
    setNotices((shown) => ({ ...shown, [panel]: notice }));
  }, []);

  const startTranscriptionDownload = useCallback(async () => {
    if (isTranscriptionBusy(statusRef.current)) return;
    setStarting(true);
    setNotices((shown) => ({ clone: { ...shown.clone, error: null }, design: { ...shown.design, error: null } }));
    try {
      const reply = await requestTranscriptionDownload(client);
      applyTranscriptionStatus(reply);
      const panel = panelOf(modeRef.current);
      if (panel)
        setNotices((shown) => ({ ...shown, [panel]: { ...shown[panel], info: describeTranscriptionStatus(reply) } }));
    } catch (error) {
      const text = failTranscription(failureText(error, TRANSCRIPTION_FAILURE_TEXT));
      const panel = panelOf(modeRef.current);
      if (panel) setTranscriptionNotice(panel, { info: null, error: text });
      else setPageMessage(text);
    } finally {
      setStarting(false);
    }
  }, [client, applyTranscriptionStatus, failTranscription, setTranscriptionNotice, setPageMessage]);

  const ensureTranscriptionModel = useCallback(
    (onStatus?: (status: TranscriptionModelStatus) => void) =>
      prepareTranscriptionModel(client, (read) => {
        applyTranscriptionStatus(read);
        onStatus?.(read);
      }),
    [client, applyTranscriptionStatus],
  );

  // Read once when the backend is online in a mode that transcribes; an
  // answer that arrives after the mode or the online state changed is dropped.
  const transcribingMode = panelOf(mode) !== null;
  useEffect(() => {
    if (backendOnline !== true || !transcribingMode) return;
    let current = true;
    readTranscriptionStatus(client).then(
      (read) => current && applyTranscriptionStatus(read),
      (error: unknown) => current && failTranscription(failureText(error, TRANSCRIPTION_FAILURE_TEXT)),
    );
    return () => {
      current = false;
    };
  }, [backendOnline, mode, transcribingMode, client, applyTranscriptionStatus, failTranscription]);

  const derived = useMemo(() => {
    const busy = isTranscriptionBusy(status);
    const failed = isTranscriptionFailed(status);
    return {
      isTranscriptionDownloadRunning: busy,
      transcriptionDownloadNeedsAction: transcriptionNeedsAction(status),
      transcriptionDownloadButtonLabel: transcriptionButtonLabel(status),
      transcriptionProgress: transcriptionPercent(status),
      // what the preparation stages show
      transcriptionRequired: busy || failed,
      transcriptionInstalled: status?.installed === true,
      transcriptionDownloadStatus: status?.status ?? null,
    };
  }, [status]);

  return {
    transcriptionStatus: status,
    ...derived,
    isStartingTranscriptionDownload,
    transcriptionNotices: notices,
    setTranscriptionNotice,
    applyTranscriptionStatus,
    failTranscription,
    startTranscriptionDownload,
    ensureTranscriptionModel,
  };
}

export type TranscriptionModel = ReturnType<typeof useTranscriptionModel>;
