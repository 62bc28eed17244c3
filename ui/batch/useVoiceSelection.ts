// The batch page's voice state: the favourites (read once per opening of the
// page, written whole on every toggle), the filter and the current voice.

import { useCallback, useEffect, useRef, useState } from 'react';

import { BATCH_CONFIG } from './batchConfig';
import { filterVoices, type BatchVoice, type VoiceFilter } from './batchVoices';
import { loadFavoriteVoices, saveFavoriteVoices, toggledFavorite } from './favoriteVoices';

export interface VoiceSelection {
  favoriteVoices: string[];
  currentVoice: string;
  setCurrentVoice: (name: string) => void;
  selectedFilter: VoiceFilter;
  setSelectedFilter: (filter: VoiceFilter) => void;
  toggleFavorite: (name: string) => void;
  getFilteredVoices: () => BatchVoice[];
}

const logWriteFailure = (error: unknown) => console.error('Não foi possível salvar as vozes favoritas.', error);

export function useVoiceSelection(): VoiceSelection {
  const [favoriteVoices, setFavoriteVoices] = useState<string[]>([]);
  const [currentVoice, setCurrentVoice] = useState<string>(BATCH_CONFIG.AUDIO.VOICE);
  const [selectedFilter, setSelectedFilter] = useState<VoiceFilter>('all');
  const favorites = useRef<string[]>([]);
  // Toggles made before the stored list arrived, replayed on it, so that an
  // early click neither writes over the stored list nor is lost.
  const early = useRef<string[] | null>([]);

  const show = (list: string[]) => {
    favorites.current = list;
    setFavoriteVoices(list);
  };

  useEffect(() => {
    let open = true;
    early.current = [];
    void loadFavoriteVoices().then((stored) => {
      if (!open) return;
      const replayed = early.current ?? [];
      early.current = null;
      const list = replayed.reduce(toggledFavorite, stored);
      show(list);
      if (replayed.length > 0) saveFavoriteVoices(list).catch(logWriteFailure);
    });
    return () => {
      open = false;
    };
  }, []);

  const toggleFavorite = useCallback((name: string) => {
    show(toggledFavorite(favorites.current, name));
    if (early.current) early.current.push(name);
    else saveFavoriteVoices(favorites.current).catch(logWriteFailure);
  }, []);

  const getFilteredVoices = useCallback(
    () => filterVoices(selectedFilter, favoriteVoices),
    [selectedFilter, favoriteVoices],
  );

  return {
    favoriteVoices,
    currentVoice,
    setCurrentVoice,
    selectedFilter,
    setSelectedFilter,
    toggleFavorite,
    getFilteredVoices,
  };
}
