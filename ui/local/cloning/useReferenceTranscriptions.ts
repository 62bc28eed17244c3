// The page's transcriptions of reference recordings as React state: one
// instance for the page's life, reaching the shell's current callbacks.

import { useRef, useState, useSyncExternalStore } from 'react';

import {
  ReferenceTranscriptions,
  type ReferenceTranscriptionShell,
  type TranscriptionTarget,
} from './referenceTranscription';

export interface ReferenceTranscriptionsHookShell extends Omit<ReferenceTranscriptionShell, 'setTranscript'> {
  // where each tab's finished transcript goes
  transcripts: Record<TranscriptionTarget, (text: string) => void>;
}

export function useReferenceTranscriptions(shell: ReferenceTranscriptionsHookShell) {
  const current = useRef(shell);
  current.current = shell;
  const [transcriptions] = useState(
    () =>
      new ReferenceTranscriptions({
        client: shell.client,
        prepareModel: (onStatus) => current.current.prepareModel(onStatus),
        setNotice: (target, notice) => current.current.setNotice(target, notice),
        setTranscript: (target, text) => current.current.transcripts[target](text),
      }),
  );
  const transcribing = useSyncExternalStore(transcriptions.subscribe, transcriptions.getState);
  return { transcribe: transcriptions.transcribe, cancel: transcriptions.cancel, transcribing };
}
