// The user's Gemini keys: the protected secret "gemini_keys" (a JSON list)
// inside the desktop host, the browser database outside it.

import { isInsideDesktopHost, readProtectedSecret } from '../lib/hostBridge';
import { parseJson } from '../lib/jsonValues';
import { readDatabaseGeminiKeys } from '../lib/uiDatabase';

export const GEMINI_KEYS_SECRET = 'gemini_keys';
const MAX_KEYS = 20;

export function normalizeGeminiKeys(keys: readonly unknown[]): string[] {
  return keys
    .filter((key): key is string => typeof key === 'string')
    .map((key) => key.trim())
    .filter((key) => key !== '')
    .slice(0, MAX_KEYS);
}

export function parseStoredGeminiKeys(text: string | null): string[] {
  const parsed = parseJson(text);
  return Array.isArray(parsed) ? normalizeGeminiKeys(parsed) : [];
}

// A failed read of the protected store rejects.
export async function loadGeminiKeys(): Promise<string[]> {
  if (!isInsideDesktopHost()) return normalizeGeminiKeys(await readDatabaseGeminiKeys());
  return parseStoredGeminiKeys(await readProtectedSecret(GEMINI_KEYS_SECRET));
}
