// The second emotion page's favourite voices: newest first, at most 100, one
// per voice and project, kept in local storage.

import { asObject, parseJson } from '../../lib/jsonValues';
import { readStoredText, writeStoredText } from '../../lib/localStore';
import { EMOTION2_FAVORITES_KEY } from '../../lib/storageKeys';
import { isValidVoiceId } from './emotion2Settings';

export interface FavoriteVoice {
  id: string;
  label: string;
  languageCode?: string;
  // present for project voices: the key position of their project
  projectIndex?: number;
}

export const MAX_FAVORITE_VOICES = 100;

export const favoriteKey = (favorite: Pick<FavoriteVoice, 'id' | 'projectIndex'>) =>
  `${favorite.id}:${favorite.projectIndex ?? 'public'}`;

function isFavorite(value: unknown): value is FavoriteVoice {
  const entry = asObject(value);
  return (
    entry !== null &&
    typeof entry.id === 'string' &&
    isValidVoiceId(entry.id) &&
    typeof entry.label === 'string' &&
    (entry.projectIndex === undefined || Number.isInteger(entry.projectIndex))
  );
}

// Entries keep the fields they were stored with. Of two entries for one voice
// and project only the first, the newer, stays: both would be one option.
export function restoreFavoriteVoices(stored: unknown): FavoriteVoice[] {
  if (!Array.isArray(stored)) return [];
  const kept = new Map<string, FavoriteVoice>();
  for (const entry of stored) {
    if (kept.size === MAX_FAVORITE_VOICES) break;
    if (isFavorite(entry) && !kept.has(favoriteKey(entry))) kept.set(favoriteKey(entry), entry);
  }
  return [...kept.values()];
}

export function toggleFavoriteVoice(favorites: readonly FavoriteVoice[], favorite: FavoriteVoice): FavoriteVoice[] {
  const key = favoriteKey(favorite);
  if (favorites.some((each) => favoriteKey(each) === key)) return favorites.filter((each) => favoriteKey(each) !== key);
  return [favorite, ...favorites].slice(0, MAX_FAVORITE_VOICES);
}

export function loadFavoriteVoices(storage?: Storage | null): FavoriteVoice[] {
  return restoreFavoriteVoices(parseJson(readStoredText(EMOTION2_FAVORITES_KEY, storage)));
}

// Raises when the storage refuses the write.
export function saveFavoriteVoices(favorites: readonly FavoriteVoice[], storage?: Storage | null): void {
  writeStoredText(EMOTION2_FAVORITES_KEY, JSON.stringify(favorites), storage);
}
