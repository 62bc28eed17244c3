// The user's Gemini keys: the protected secret "gemini_keys" (a JSON list)
// inside the desktop host, the browser database outside it, handed out in
// rotation. Keys an earlier version kept in the browser database move into
// the protected store once.

import { isInsideDesktopHost, readProtectedSecret, storeProtectedSecret } from '../../lib/hostBridge';
import { parseJson } from '../../lib/jsonValues';
import { createKeyedQueue } from '../../lib/keyedQueue';
import {
  deleteAppData,
  deleteDatabaseGeminiKeys,
  readDatabaseGeminiKeys,
  writeDatabaseGeminiKeys,
} from '../../lib/uiDatabase';
import { geminiApiUrl, geminiHeaders } from '../geminiApi';

export const GEMINI_KEYS_SECRET = 'gemini_keys';
export const MAX_GEMINI_KEYS = 20;
const LEGACY_ROTATION_ENTRY = 'gemini_key_rotation_state';

// One counter for every page while the interface is loaded; never stored.
let rotation = 0;
// Whether the browser database is known to hold no clear copy any more. A
// delete that failed is tried again after the next successful protected load.
let legacyCleared = false;

export function normalizeGeminiKeys(keys: readonly unknown[]): string[] {
  return keys
    .filter((key): key is string => typeof key === 'string')
    .map((key) => key.trim())
    .filter((key) => key !== '')
    .slice(0, MAX_GEMINI_KEYS);
}

export function parseStoredGeminiKeys(text: string | null): string[] {
  const parsed = parseJson(text);
  return Array.isArray(parsed) ? normalizeGeminiKeys(parsed) : [];
}

// Every load, rotation step and save takes its turn after the one before has
// settled: a load that found the protected store still empty would otherwise
// read the database after a move had emptied it, and a move would store the
// old keys over a save made meanwhile.
const enqueue = createKeyedQueue();
const inTurn = <T>(task: () => Promise<T>) => enqueue(GEMINI_KEYS_SECRET, task);

// True when both deletions succeeded.
async function clearLegacyGeminiKeyState(): Promise<boolean> {
  const results = await Promise.allSettled([deleteDatabaseGeminiKeys(), deleteAppData(LEGACY_ROTATION_ENTRY)]);
  return results.every((result) => result.status === 'fulfilled');
}

async function readGeminiKeys(): Promise<string[]> {
  if (!isInsideDesktopHost()) return normalizeGeminiKeys(await readDatabaseGeminiKeys());
  const stored = parseStoredGeminiKeys(await readProtectedSecret(GEMINI_KEYS_SECRET));
  if (stored.length > 0) {
    if (!legacyCleared) legacyCleared = await clearLegacyGeminiKeyState();
    return stored;
  }
  const legacy = normalizeGeminiKeys(await readDatabaseGeminiKeys());
  if (legacy.length === 0) return [];
  await storeProtectedSecret(GEMINI_KEYS_SECRET, JSON.stringify(legacy));
  legacyCleared = await clearLegacyGeminiKeyState();
  return legacy;
}

// A failed protected read or store rejects.
export function loadGeminiKeys(): Promise<string[]> {
  return inTurn(readGeminiKeys);
}

const savedListeners = new Set<(keys: string[]) => void>();

// Pages that gate on the key list hear of every save, so keys saved while
// they are open count at once; gives back the function that stops it.
export function onGeminiKeysSaved(listener: (keys: string[]) => void): () => void {
  savedListeners.add(listener);
  return () => savedListeners.delete(listener);
}

// An empty list is stored as an empty JSON array; the secret stays.
export function saveGeminiKeys(keys: readonly string[]): Promise<void> {
  return inTurn(async () => {
    const list = normalizeGeminiKeys(keys);
    rotation = 0;
    if (!isInsideDesktopHost()) await writeDatabaseGeminiKeys(list);
    else {
      await storeProtectedSecret(GEMINI_KEYS_SECRET, JSON.stringify(list));
      legacyCleared = await clearLegacyGeminiKeyState();
    }
    for (const listener of savedListeners) listener([...list]);
  });
}

// The list is read anew on every call, so a shrunken list keeps the counter
// inside it; the counter moves in the same turn, so a save resets it after
// every step asked for before it.
export function nextGeminiKey(): Promise<string> {
  return inTurn(async () => {
    const keys = await readGeminiKeys();
    if (keys.length === 0) return '';
    const key = keys[rotation % keys.length] || keys[0];
    rotation = (rotation + 1) % keys.length;
    return key;
  });
}

// Outside the request queue: the dialog tests every key at once. A network
// failure rejects.
export async function testGeminiKey(key: string): Promise<boolean> {
  const response = await fetch(geminiApiUrl('models'), { headers: geminiHeaders(key) });
  return response.ok;
}

// Never more of a key than a third of it: its first 8 characters and last 4
// for a key of full length, fewer for a short one.
export function maskGeminiKey(key: string): string {
  const shown = Math.floor(key.length / 3);
  const head = Math.min(8, Math.ceil((shown * 2) / 3));
  const tail = Math.min(4, shown - head);
  return `${key.slice(0, head)}...${tail > 0 ? key.slice(-tail) : ''}`;
}
