// The batch page's favourite voices: a list of voice names in the order they
// were added, stored whole in the browser database.

import { FAVORITE_VOICES_KEY } from '../lib/storageKeys';
import { tryReadAppData, writeAppData } from '../lib/uiDatabase';

// Whatever was stored becomes a list of distinct names; names are not
// checked against the catalogue, whose filters never show a stranger.
export function restoreFavoriteVoices(stored: unknown): string[] {
  if (!Array.isArray(stored)) return [];
  const names = new Set<string>();
  for (const entry of stored) if (typeof entry === 'string' && entry !== '') names.add(entry);
  return [...names];
}

export function toggledFavorite(favorites: readonly string[], name: string): string[] {
  return favorites.includes(name) ? favorites.filter((favorite) => favorite !== name) : [...favorites, name];
}

// A failed read gives the empty list.
export async function loadFavoriteVoices(): Promise<string[]> {
  return restoreFavoriteVoices(await tryReadAppData(FAVORITE_VOICES_KEY));
}

export function saveFavoriteVoices(favorites: readonly string[]): Promise<void> {
  return writeAppData(FAVORITE_VOICES_KEY, [...favorites]);
}
