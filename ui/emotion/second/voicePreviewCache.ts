// The voice samples the user keeps on this device, each under a name and
// description of their own, so that hearing a voice again costs no request.
// One list in the browser database, newest first, one entry per voice and
// project, at most 100.

import { isValidVoiceId } from '../../gemini/voices/geminiVoiceCatalogue';
import { asObject } from '../../lib/jsonValues';
import { EMOTION2_PREVIEW_CACHE_ENTRY } from '../../lib/storageKeys';
import { readAppDataAfterWrites, withViewsInMemory, writeAppData } from '../../lib/uiDatabase';

export interface PreviewCacheEntry {
  cacheKey: string;
  voiceId: string;
  label: string;
  description?: string;
  languageCode?: string;
  // the key position of a project voice; absent for public voices
  projectIndex?: number;
  blob: Blob;
  // the first save, kept when the entry is renamed
  savedAt: number;
}

export type NewPreviewSample = Omit<PreviewCacheEntry, 'cacheKey' | 'savedAt'>;

export type SavedSampleInput = { ok: true; label: string; description: string } | { ok: false; message: string };

export const MAX_PREVIEW_CACHE_ENTRIES = 100;
// a WAV header and nothing more
export const MIN_SAMPLE_BYTES = 44;
const MAX_LABEL = 80;
const MAX_DESCRIPTION = 1_200;

export function previewCacheKey(voiceId: string, projectIndex?: number): string {
  return `${projectIndex === undefined ? 'public' : `project-${projectIndex}`}:${voiceId}`;
}

const isIndex = (value: unknown): value is number => typeof value === 'number' && Number.isInteger(value) && value >= 0;
const optionalText = (value: unknown): value is string | undefined => value === undefined || typeof value === 'string';

// Only entries this code could have written: a stored voice id is a voice id,
// and the entry's key is the one its voice and project give.
function restoreEntry(value: unknown): PreviewCacheEntry | null {
  const entry = asObject(value);
  if (!entry) return null;
  const { cacheKey, voiceId, label, description, languageCode, projectIndex, blob, savedAt } = entry;
  if (typeof cacheKey !== 'string' || !isValidVoiceId(voiceId) || typeof label !== 'string') return null;
  if (
    !optionalText(description) ||
    !optionalText(languageCode) ||
    !(projectIndex === undefined || isIndex(projectIndex))
  )
    return null;
  if (
    !(blob instanceof Blob) ||
    blob.size < MIN_SAMPLE_BYTES ||
    typeof savedAt !== 'number' ||
    !Number.isFinite(savedAt)
  )
    return null;
  if (cacheKey !== previewCacheKey(voiceId, projectIndex)) return null;
  return {
    cacheKey,
    voiceId,
    label,
    ...(description === undefined ? {} : { description }),
    ...(languageCode === undefined ? {} : { languageCode }),
    ...(projectIndex === undefined ? {} : { projectIndex }),
    blob,
    savedAt,
  };
}

export function restorePreviewCache(stored: unknown): PreviewCacheEntry[] {
  if (!Array.isArray(stored)) return [];
  const entries = stored.map(restoreEntry).filter((entry): entry is PreviewCacheEntry => entry !== null);
  entries.sort((a, b) => b.savedAt - a.savedAt);
  const seen = new Set<string>();
  return entries
    .filter((entry) => !seen.has(entry.cacheKey) && seen.add(entry.cacheKey))
    .slice(0, MAX_PREVIEW_CACHE_ENTRIES);
}

// Rejects when the database cannot be read; waits for the writes asked for
// before. The samples are short, so they are read at once: a sample whose
// stored audio cannot be read drops its entry alone.
export async function loadPreviewCache(): Promise<PreviewCacheEntry[]> {
  return restorePreviewCache(await withViewsInMemory(await readAppDataAfterWrites(EMOTION2_PREVIEW_CACHE_ENTRY)));
}

// Writes the cleaned list and gives it back, so that what the page holds is
// what was stored; rejects when the write fails.
export async function savePreviewCache(list: readonly PreviewCacheEntry[]): Promise<PreviewCacheEntry[]> {
  const cleaned = restorePreviewCache(list);
  await writeAppData(EMOTION2_PREVIEW_CACHE_ENTRY, cleaned);
  return cleaned;
}

export function findPreviewSample(
  cache: readonly PreviewCacheEntry[],
  voiceId: string,
  projectIndex?: number,
): PreviewCacheEntry | undefined {
  const key = previewCacheKey(voiceId, projectIndex);
  return cache.find((entry) => entry.cacheKey === key);
}

// The list to write when a sample is saved or renamed: the entry first, then
// the others; a renamed entry keeps the time of its first save.
export function withSavedSample(
  cache: readonly PreviewCacheEntry[],
  sample: NewPreviewSample,
  now = Date.now(),
): PreviewCacheEntry[] {
  const cacheKey = previewCacheKey(sample.voiceId, sample.projectIndex);
  const existing = cache.find((entry) => entry.cacheKey === cacheKey);
  const entry: PreviewCacheEntry = { ...sample, cacheKey, savedAt: existing?.savedAt ?? now };
  return [entry, ...cache.filter((other) => other.cacheKey !== cacheKey)];
}

export function withoutSample(cache: readonly PreviewCacheEntry[], cacheKey: string): PreviewCacheEntry[] {
  return cache.filter((entry) => entry.cacheKey !== cacheKey);
}

export function validateSavedSampleInput(label: string, description: string): SavedSampleInput {
  const cleanLabel = label.replace(/\s+/g, ' ').trim();
  const cleanDescription = description.trim();
  if (cleanLabel === '') return { ok: false, message: 'Escolha um nome para encontrar esta voz na biblioteca.' };
  if (cleanLabel.length > MAX_LABEL) return { ok: false, message: 'Use até 80 caracteres no nome da voz.' };
  if (cleanDescription.length > MAX_DESCRIPTION) {
    return { ok: false, message: `Use até ${MAX_DESCRIPTION.toLocaleString('pt-BR')} caracteres na descrição.` };
  }
  return { ok: true, label: cleanLabel, description: cleanDescription };
}

// A saved name replaces the catalogue's everywhere the page names the voice.
export function voiceDisplayLabel(
  cache: readonly PreviewCacheEntry[],
  voiceId: string,
  fallback: string,
  projectIndex?: number,
): string {
  const saved = findPreviewSample(cache, voiceId, projectIndex)?.label.trim() ?? '';
  if (saved !== '') return saved;
  return fallback.trim() !== '' ? fallback.trim() : voiceId;
}

const folded = (text: string) => text.normalize('NFD').replace(/\p{M}/gu, '').toLocaleLowerCase('pt-BR');

export function matchesVoiceFilter(entry: PreviewCacheEntry, search: string, language: string): boolean {
  if (language !== '' && entry.languageCode !== language) return false;
  const wanted = folded(search.trim());
  if (wanted === '') return true;
  const haystack = [entry.label, entry.description ?? '', entry.voiceId].filter((part) => part !== '').join(' ');
  return folded(haystack).includes(wanted);
}
