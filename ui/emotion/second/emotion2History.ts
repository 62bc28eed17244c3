// The second emotion page's audio history in the browser database: every
// record with its audio, newest first and without a size limit, and for
// records spoken with a project voice the key position of that project.

import type { CloudGenerationRecord } from '../../gemini/speech/cloudGenerationRecord';
import { asObject } from '../../lib/jsonValues';
import { EMOTION2_HISTORY_ENTRY } from '../../lib/storageKeys';
import { readAppDataAfterWrites, updateAppData, writeAppData } from '../../lib/uiDatabase';
import { emotion2Models } from './emotion2Settings';
import { restoreHistoryEntry, toStoredRecord, type HistoryRules } from '../emotionTtsStorage';

export interface AudioHistoryEntry {
  // the record without its object URLs; the blobs are stored whole
  audio: Record<string, unknown>;
  projectIndex?: number;
}

// record id -> key position of the project whose key spoke it
export type HistoryProjectMap = ReadonlyMap<string, number>;

export interface RestoredAudioHistory {
  audios: CloudGenerationRecord[];
  projects: Map<string, number>;
}

// A WAV header alone is 44 bytes: anything shorter holds no sound.
export const emotion2HistoryRules: HistoryRules = Object.freeze({
  models: emotion2Models,
  fallbackModel: 'gemini-3.8-flash-tts',
  minAudioBytes: 44,
});

const isIndex = (value: unknown): value is number => typeof value === 'number' && Number.isInteger(value) && value >= 0;

export function toAudioHistoryEntries(
  records: readonly CloudGenerationRecord[],
  projects: HistoryProjectMap,
): AudioHistoryEntry[] {
  return records.map((record) => {
    const entry: AudioHistoryEntry = { audio: toStoredRecord(record) };
    const projectIndex = projects.get(record.id);
    if (projectIndex !== undefined) entry.projectIndex = projectIndex;
    return entry;
  });
}

export function restoreAudioHistory(stored: unknown): RestoredAudioHistory {
  const audios: CloudGenerationRecord[] = [];
  const projects = new Map<string, number>();
  for (const value of Array.isArray(stored) ? stored : []) {
    const entry = asObject(value);
    const record = restoreHistoryEntry(entry?.audio, emotion2HistoryRules);
    if (entry === null || record === null) continue;
    audios.push(record);
    if (isIndex(entry.projectIndex)) projects.set(record.id, entry.projectIndex);
  }
  return { audios, projects };
}

// Writes land one after another in call order; one that fails leaves the
// next to run.
export function saveAudioHistory(
  records: readonly CloudGenerationRecord[],
  projects: HistoryProjectMap,
): Promise<void> {
  return writeAppData(EMOTION2_HISTORY_ENTRY, toAudioHistoryEntries(records, projects));
}

// Waits for the writes asked for before; fails when the database cannot be read.
export async function loadAudioHistory(): Promise<RestoredAudioHistory> {
  return restoreAudioHistory(await readAppDataAfterWrites(EMOTION2_HISTORY_ENTRY));
}

// A result that arrives after the page has closed goes into the history as
// it is stored at that moment, read inside the entry's write chain: a new
// record first, with the key position of its project voice; a record made
// again in its place, keeping its project.
export function saveLateAudioRecord(
  record: CloudGenerationRecord,
  mode: 'add' | 'replace',
  projectIndex?: number,
): Promise<void> {
  return updateAppData(EMOTION2_HISTORY_ENTRY, (stored) => {
    const list = Array.isArray(stored) ? stored : [];
    if (mode === 'add') {
      const projects = new Map<string, number>();
      if (projectIndex !== undefined) projects.set(record.id, projectIndex);
      return [...toAudioHistoryEntries([record], projects), ...list];
    }
    return list.map((each) => {
      const entry = asObject(each);
      return entry && asObject(entry.audio)?.id === record.id ? { ...entry, audio: toStoredRecord(record) } : each;
    });
  });
}
