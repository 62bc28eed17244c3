// The voice side of the text-to-speech tab: the packaged and saved voices
// from the backend, the selected voice, deletion of saved voices and the
// one preview that plays at a time.

import { useCallback, useEffect, useRef, useState } from 'react';

import type { LocalPreferences } from '../lib/appPreferences';
import type { BackendClient } from '../lib/backendClient';
import type { UserPreset } from '../lib/backendRecords';
import {
  deleteUserPreset,
  loadPackagedVoices,
  loadUserPresets,
  PACKAGED_VOICE_SPEED,
  voicePreviewUrl,
  type VoiceSource,
} from './voices';

interface VoicesInput {
  client: BackendClient;
  pitchShift: number;
  updatePreferences: (change: Partial<LocalPreferences>) => void;
}

export interface SelectedVoice {
  // the empty text when none is selected
  name: string;
  source: VoiceSource;
}

export function useVoices({ client, pitchShift, updatePreferences }: VoicesInput) {
  const [voices, setVoices] = useState<string[]>([]);
  const [userPresets, setUserPresets] = useState<UserPreset[]>([]);
  const [selected, setSelected] = useState<SelectedVoice>({ name: '', source: 'pack' });
  const selectedName = useRef(selected.name);
  selectedName.current = selected.name;
  const voiceCount = useRef(0);
  voiceCount.current = voices.length;
  const loading = useRef(false);

  const selectVoice = useCallback(
    (name: string, source: VoiceSource) => {
      setSelected({ name, source });
      if (source === 'pack') updatePreferences({ speed: PACKAGED_VOICE_SPEED });
    },
    [updatePreferences],
  );

  // Also after a clone template or a designed voice is saved.
  const reloadUserPresets = useCallback(async () => {
    try {
      setUserPresets(await loadUserPresets(client));
    } catch (error) {
      console.error('[Morvane] Falha ao carregar vozes salvas:', error);
    }
  }, [client]);

  // Called while the backend is online; an empty or failed list is asked
  // for again on the next call.
  const loadIfNeeded = useCallback(async () => {
    if (loading.current || voiceCount.current > 0) return;
    loading.current = true;
    console.info('[Morvane] Backend online, carregando vozes e presets...');
    void reloadUserPresets();
    try {
      const names = await loadPackagedVoices(client);
      voiceCount.current = names.length;
      setVoices(names);
      if (names.length > 0 && selectedName.current === '') selectVoice(names[0], 'pack');
    } catch (error) {
      console.error('[Morvane] Falha ao recarregar vozes:', error);
    } finally {
      loading.current = false;
    }
  }, [client, reloadUserPresets, selectVoice]);

  // A failed deletion changes nothing and shows nothing.
  const deletePreset = useCallback(
    async (name: string) => {
      try {
        await deleteUserPreset(client, name);
      } catch {
        return;
      }
      await reloadUserPresets();
      if (selectedName.current === name) setSelected((voice) => ({ ...voice, name: '' }));
    },
    [client, reloadUserPresets],
  );

  const preview = usePreviewPlayer(pitchShift);

  return { voices, userPresets, selected, selectVoice, reloadUserPresets, loadIfNeeded, deletePreset, ...preview };
}

// One preview at a time; pressing the playing one again stops it.
function usePreviewPlayer(pitchShift: number) {
  const [previewingId, setPreviewingId] = useState<string | null>(null);
  const player = useRef<{ id: string; audio: HTMLAudioElement } | null>(null);

  const stop = useCallback((audio: HTMLAudioElement) => {
    if (player.current?.audio !== audio) return;
    player.current = null;
    setPreviewingId(null);
  }, []);

  const playVoicePreview = useCallback(
    (id: string, file?: string) => {
      const playing = player.current;
      playing?.audio.pause();
      if (playing?.id === id) {
        stop(playing.audio);
        return;
      }
      const audio = new Audio(voicePreviewUrl(file ?? `${id}.wav`, pitchShift));
      audio.onended = () => stop(audio);
      audio.onerror = () => {
        if (player.current?.audio !== audio) return;
        stop(audio);
        console.error('Erro ao carregar prévia de áudio.');
      };
      player.current = { id, audio };
      setPreviewingId(id);
      audio.play().catch((error: unknown) => {
        // one that was stopped or replaced before it began is not refused
        if (player.current?.audio !== audio) return;
        console.error('Erro ao reproduzir prévia de áudio:', error);
        stop(audio);
      });
    },
    [pitchShift, stop],
  );

  useEffect(() => () => player.current?.audio.pause(), []);

  return { previewingId, playVoicePreview };
}
