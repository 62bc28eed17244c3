import { useCallback, useEffect, useRef, useState, type Dispatch, type SetStateAction } from 'react';

import type { CloudGenerationRecord } from '../../gemini/speech/cloudGenerationRecord';
import { generateVoicePreview } from '../../gemini/voices/catalogueVoicePreview';
import { loadGeminiKeys } from '../../gemini/keys/geminiKeys';
import type { CatalogueVoice } from '../../gemini/voices/geminiVoiceCatalogue';
import { errorText } from '../../lib/errorText';
import type { FavoriteVoice } from './emotion2Favorites';
import type { Emotion2Settings } from './emotion2Settings';
import { projectIndexFor } from './emotion2VoiceChoice';
import { releaseRecordUrls } from '../historyRecords';
import { settledSource } from '../SettledAudio';
import { usePageEnd, type PageLife } from '../usePageLife';
import { RECORD_KEY_MISSING } from './useEmotion2Jobs';
import {
  findPreviewSample,
  loadPreviewCache,
  previewCacheKey,
  savePreviewCache,
  validateSavedSampleInput,
  withSavedSample,
  type PreviewCacheEntry,
} from './voicePreviewCache';

export interface OpenPreview {
  cacheKey: string;
  voiceId: string;
  url: string;
  blob: Blob;
  saved: boolean;
}

interface SampleOptions {
  life: PageLife;
  settings: Emotion2Settings;
  setFavorites: Dispatch<SetStateAction<FavoriteVoice[]>>;
  setError: (message: string) => void;
  setStorageNotice: (message: string) => void;
}

export const cacheKeyOf = (voiceId: string, settings: Emotion2Settings) =>
  previewCacheKey(voiceId, projectIndexFor(voiceId, settings));

// The spoken samples of the voice library: one open (or loading) at a
// time, closed when the page goes, and the samples the user keeps on the
// device, saved or removed one at a time.
export function useVoiceSamples({ life, settings, setFavorites, setError, setStorageNotice }: SampleOptions) {
  const [cache, setCache] = useState<PreviewCacheEntry[]>([]);
  const [cacheReady, setCacheReady] = useState(false);
  const [preview, setPreview] = useState<OpenPreview | null>(null);
  const [loadingKey, setLoadingKey] = useState<string | null>(null);
  const [savingKey, setSavingKey] = useState<string | null>(null);
  const controllerRef = useRef<AbortController | null>(null);
  // one element plays every sample: started inside the press that asks for
  // it, since the window plays no audio that starts without one; its source
  // changes only once it has settled on the one it opens
  const [player] = useState(() => new Audio());
  const [giveSource] = useState(() => settledSource(player));
  // what the open sample owns: a generated record, or a URL of a saved blob
  const ownedRef = useRef<CloudGenerationRecord | string | null>(null);
  // the key of the save or removal under way, taken before the first wait
  const writingRef = useRef<string | null>(null);

  useEffect(() => {
    const page = life();
    loadPreviewCache().then(
      (list) => {
        if (page.aborted) return;
        setCache(list);
        setCacheReady(true);
      },
      () => {
        if (!page.aborted) setStorageNotice('Não foi possível abrir as amostras salvas neste dispositivo.');
      },
    );
  }, [life, setStorageNotice]);

  const play = useCallback(
    (url: string) =>
      giveSource(url, () =>
        player.play().catch((error: unknown) => {
          if (player.src === url) console.error('Não foi possível reproduzir a amostra.', error);
        }),
      ),
    [giveSource, player],
  );

  const closePreview = useCallback(
    (clearView: boolean) => {
      controllerRef.current?.abort();
      controllerRef.current = null;
      player.pause();
      giveSource(null);
      const owned = ownedRef.current;
      if (typeof owned === 'string') URL.revokeObjectURL(owned);
      else if (owned) releaseRecordUrls(owned);
      ownedRef.current = null;
      if (clearView) {
        setPreview(null);
        setLoadingKey(null);
      }
    },
    [giveSource, player],
  );
  usePageEnd(life, () => closePreview(false));

  const togglePreview = useCallback(
    async (voice: CatalogueVoice) => {
      const projectIndex = projectIndexFor(voice.id, settings);
      const key = previewCacheKey(voice.id, projectIndex);
      if (preview?.cacheKey === key || loadingKey === key) return closePreview(true);
      if (loadingKey !== null) return;
      closePreview(true);
      const entry = findPreviewSample(cache, voice.id, projectIndex);
      if (entry) {
        const url = URL.createObjectURL(entry.blob);
        ownedRef.current = url;
        play(url);
        setPreview({ cacheKey: key, voiceId: voice.id, url, blob: entry.blob, saved: true });
        return;
      }
      // a start asked for within the press lets this element play the
      // sample once it has been made; an element still holding a source
      // took a press before
      if (!player.hasAttribute('src')) player.play().catch(() => {});
      const controller = new AbortController();
      controllerRef.current = controller;
      setLoadingKey(key);
      setError('');
      try {
        let apiKey: string | undefined;
        if (projectIndex !== undefined) {
          apiKey = (await loadGeminiKeys().catch((): string[] => []))[projectIndex];
          if (!apiKey) throw new Error(RECORD_KEY_MISSING);
        }
        const record = await generateVoicePreview(voice.id, settings.model, controller.signal, apiKey);
        if (controller.signal.aborted) {
          releaseRecordUrls(record);
          return;
        }
        ownedRef.current = record;
        play(record.url);
        setPreview({ cacheKey: key, voiceId: voice.id, url: record.url, blob: record.blob, saved: false });
      } catch (caught) {
        if (!controller.signal.aborted) setError(errorText(caught, 'Não foi possível preparar a amostra desta voz.'));
      } finally {
        if (controllerRef.current === controller) {
          controllerRef.current = null;
          setLoadingKey(null);
        }
      }
    },
    [closePreview, play, player, setError, settings, preview, loadingKey, cache],
  );

  const saveSample = useCallback(
    async (voice: CatalogueVoice, label: string, description: string): Promise<boolean> => {
      const projectIndex = projectIndexFor(voice.id, settings);
      const key = previewCacheKey(voice.id, projectIndex);
      if (preview?.cacheKey !== key || writingRef.current !== null || !cacheReady) return false;
      const input = validateSavedSampleInput(label, description);
      if (!input.ok) return false;
      const entry: PreviewCacheEntry = {
        cacheKey: key,
        voiceId: voice.id,
        label: input.label,
        description: input.description,
        languageCode: voice.language_code,
        projectIndex,
        blob: preview.blob,
        savedAt: Date.now(),
      };
      const page = life();
      writingRef.current = key;
      setSavingKey(key);
      setError('');
      try {
        const written = await savePreviewCache(withSavedSample(cache, entry));
        if (page.aborted) return true;
        setCache(written);
        setPreview((shown) => (shown?.cacheKey === key ? { ...shown, saved: true } : shown));
        setFavorites((list) =>
          list.map((favorite) =>
            favorite.id === voice.id && favorite.projectIndex === projectIndex
              ? { ...favorite, label: input.label }
              : favorite,
          ),
        );
        return true;
      } catch {
        if (!page.aborted)
          setError('Não foi possível salvar esta amostra neste dispositivo. Tente liberar espaço e novamente.');
        return false;
      } finally {
        writingRef.current = null;
        if (!page.aborted) setSavingKey(null);
      }
    },
    [life, setError, setFavorites, settings, preview, cacheReady, cache],
  );

  const removeSample = useCallback(
    async (voice: CatalogueVoice) => {
      const key = cacheKeyOf(voice.id, settings);
      if (writingRef.current !== null || !cacheReady) return;
      const page = life();
      writingRef.current = key;
      setSavingKey(key);
      try {
        const written = await savePreviewCache(cache.filter((entry) => entry.cacheKey !== key));
        if (page.aborted) return;
        setCache(written);
        setPreview((shown) => (shown?.cacheKey === key ? { ...shown, saved: false } : shown));
      } catch {
        if (!page.aborted) setError('Não foi possível remover a amostra salva neste dispositivo.');
      } finally {
        writingRef.current = null;
        if (!page.aborted) setSavingKey(null);
      }
    },
    [life, setError, settings, cacheReady, cache],
  );

  return {
    cache,
    cacheReady,
    preview,
    player,
    loadingKey,
    savingKey,
    togglePreview,
    closePreview,
    saveSample,
    removeSample,
  };
}
