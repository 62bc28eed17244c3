// The page's generation flow and timers as React state: one flow for the
// text-to-speech and clone tabs, timers shared with the clone test and the
// voice design.

import { useEffect, useRef, useState, useSyncExternalStore } from 'react';

import { buildBackendHttpUrl, type BackendClient } from '../lib/backendClient';
import type { GenerationController } from '../lib/generationController';
import type { ModelReadiness } from '../models/modelReadiness';
import { downloadBackendAudio, type AudioFormat } from './audioDownload';
import { createGenerationTimers, type GenerationTimers } from './generationTimers';
import { LocalGeneration, type GenerationResultSlot } from './localGeneration';

export const TIMER_KEYS = ['tts', 'clone', 'design', 'voiceDesign'] as const;

export interface LocalGenerationHookShell {
  client: BackendClient;
  controller: GenerationController;
  checkModelReadiness: () => Promise<ModelReadiness>;
  openModelSetup: () => void;
  setPageMessage: (message: string | null) => void;
}

export interface LocalGenerationState {
  flow: LocalGeneration;
  slot: GenerationResultSlot;
  timers: GenerationTimers;
  // the timers' labels change with this
  timersRevision: number;
  // saves an audio of the backend as WAV or MP3; failures go to the alert
  downloadGeneratedAudio: (audioUrl: string, format: AudioFormat) => void;
}

export function useLocalGeneration(shell: LocalGenerationHookShell): LocalGenerationState {
  // The flow lives as long as the page; it always reaches the shell's
  // current callbacks.
  const current = useRef(shell);
  current.current = shell;
  const [timers] = useState(() => createGenerationTimers(TIMER_KEYS));
  const [flow] = useState(
    () =>
      new LocalGeneration({
        client: shell.client,
        controller: shell.controller,
        timers,
        checkModelReadiness: () => current.current.checkModelReadiness(),
        openModelSetup: () => current.current.openModelSetup(),
        setError: (message) => current.current.setPageMessage(message),
      }),
  );
  useEffect(() => () => timers.dispose(), [timers]);
  const slot = useSyncExternalStore(flow.subscribe, flow.getState);
  const timersRevision = useSyncExternalStore(timers.subscribe, timers.revision);
  const [downloadGeneratedAudio] = useState(() => (audioUrl: string, format: AudioFormat) => {
    void downloadBackendAudio({
      sourceUrl: audioUrl,
      format,
      backendFetchWithLocalFallback: (path) => current.current.client.fetchWithLocalFallback(path),
      buildBackendHttpUrl,
      onError: (message) => current.current.setPageMessage(message),
    });
  });
  return { flow, slot, timers, timersRevision, downloadGeneratedAudio };
}
