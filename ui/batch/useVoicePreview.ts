// The batch page's preview player: one voice's embedded sample at a time,
// played from a blob: URL (the real window cannot play audio from the app's
// own scheme). Pressing the sounding voice pauses it, pressing it again
// resumes it; another voice starts afresh.

import { useCallback, useEffect, useRef, useState } from 'react';

import { voicePreviewPath } from '../gemini/voices/cloudVoices';

interface PreviewPlayer {
  voice: string;
  audio: HTMLAudioElement | null;
  url: string | null;
  // paused by the user; a player still loading starts only if not
  paused: boolean;
  listeners: AbortController;
}

export interface VoicePreview {
  playingVoice: string | null;
  playPreview: (voice: string) => void;
}

export async function fetchVoicePreview(voice: string): Promise<Blob> {
  const response = await fetch(voicePreviewPath(voice));
  if (!response.ok) throw new Error(`HTTP ${response.status}`);
  return response.blob();
}

export function useVoicePreview(): VoicePreview {
  const [playingVoice, setPlayingVoice] = useState<string | null>(null);
  const current = useRef<PreviewPlayer | null>(null);

  const drop = useCallback((player: PreviewPlayer) => {
    player.listeners.abort();
    player.audio?.pause();
    if (player.url) URL.revokeObjectURL(player.url);
    if (current.current === player) current.current = null;
  }, []);

  const fail = useCallback(
    (player: PreviewPlayer, what: string, error: unknown) => {
      if (current.current !== player) return;
      console.error(`${what} (${player.voice}).`, error);
      drop(player);
      setPlayingVoice(null);
    },
    [drop],
  );

  const start = useCallback((player: PreviewPlayer) => {
    player.audio!.play().then(
      () => current.current === player && !player.paused && setPlayingVoice(player.voice),
      (error: unknown) => {
        // a pause by the user interrupts a start that was still pending
        if (current.current !== player || player.paused) return;
        console.error(`Não foi possível reproduzir a prévia (${player.voice}).`, error);
        player.paused = true;
        setPlayingVoice(null);
      },
    );
  }, []);

  const load = useCallback(
    (player: PreviewPlayer) => {
      fetchVoicePreview(player.voice).then(
        (blob) => {
          if (current.current !== player) return;
          player.url = URL.createObjectURL(blob);
          const audio = new Audio(player.url);
          player.audio = audio;
          const { signal } = player.listeners;
          audio.addEventListener(
            'ended',
            () => {
              if (current.current !== player) return;
              drop(player);
              setPlayingVoice(null);
            },
            { signal },
          );
          audio.addEventListener('error', () => fail(player, 'Não foi possível carregar a prévia', audio.error), {
            signal,
          });
          if (!player.paused) start(player);
        },
        (error: unknown) => fail(player, 'Não foi possível carregar a prévia', error),
      );
    },
    [drop, fail, start],
  );

  const playPreview = useCallback(
    (voice: string) => {
      const player = current.current;
      if (player?.voice === voice) {
        if (player.paused) {
          player.paused = false;
          if (player.audio) start(player);
          else setPlayingVoice(voice);
        } else {
          player.paused = true;
          player.audio?.pause();
          setPlayingVoice(null);
        }
        return;
      }
      if (player) drop(player);
      const next: PreviewPlayer = { voice, audio: null, url: null, paused: false, listeners: new AbortController() };
      current.current = next;
      setPlayingVoice(voice);
      load(next);
    },
    [drop, load, start],
  );

  useEffect(
    () => () => {
      if (current.current) drop(current.current);
    },
    [drop],
  );

  return { playingVoice, playPreview };
}
