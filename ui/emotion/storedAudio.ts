// The audio of records restored from the browser database, made ready after
// the page is usable rather than before: each record's stored blobs are
// copied into memory (the webview's stored blobs go stale once their entry
// is written again), and a record whose audio cannot be read becomes a
// record without sound, its intact neighbours untouched.

import { useEffect, useEffectEvent, useRef } from 'react';

import type { CloudGenerationRecord } from '../gemini/speech/cloudGenerationRecord';
import { isStoredView, withViewsInMemory } from '../lib/uiDatabase';
import { restoreHistoryEntry, toStoredRecord, type HistoryRules } from './emotionTtsStorage';
import { releaseUrl } from './historyRecords';

// a record made ready -> the restored record it stands for
const origins = new WeakMap<CloudGenerationRecord, CloudGenerationRecord>();
const originOf = (record: CloudGenerationRecord) => origins.get(record) ?? record;

export const holdsStoredAudio = (record: CloudGenerationRecord) =>
  isStoredView(record.blob) ||
  (Array.isArray(record.segments) && record.segments.some((segment) => isStoredView(segment.blob)));

// The record with its audio in memory and fresh playback URLs; what cannot
// be read is dropped by the restore rules, as a damaged stored field is.
export async function recordInMemory(
  record: CloudGenerationRecord,
  rules: HistoryRules,
): Promise<CloudGenerationRecord> {
  const stored = await withViewsInMemory(toStoredRecord(record));
  const ready = restoreHistoryEntry(stored, rules) ?? record;
  origins.set(ready, originOf(record));
  return ready;
}

// Two lists hold the same records when they differ at most in where their
// audio lives: nothing new to store.
export const sameRecords = (a: readonly CloudGenerationRecord[], b: readonly CloudGenerationRecord[]) =>
  a.length === b.length && a.every((record, at) => originOf(record) === originOf(b[at]));

const urlsOf = (record: CloudGenerationRecord) => [
  record.url,
  ...(Array.isArray(record.segments) ? record.segments.map((segment) => segment.url) : []),
];

// Makes the records of the list ready one after another, newest first, and
// hands each over with `replace`. The stored records' own URLs may still be
// held by the player, so they are released when the page closes.
export function useStoredAudioReady(
  records: readonly CloudGenerationRecord[],
  replace: (from: CloudGenerationRecord, to: CloudGenerationRecord) => void,
  rules: HistoryRules,
) {
  const listed = useEffectEvent((record: CloudGenerationRecord) => records.includes(record));
  const handOver = useEffectEvent(replace);
  const retired = useRef<string[]>([]);

  useEffect(() => () => retired.current.forEach(releaseUrl), []);

  useEffect(() => {
    let live = true;
    void (async () => {
      for (const record of records.filter(holdsStoredAudio)) {
        const ready = await recordInMemory(record, rules);
        if (!live || !listed(record)) {
          urlsOf(ready).forEach(releaseUrl);
          if (!live) return;
          continue;
        }
        retired.current.push(...urlsOf(record));
        handOver(record, ready);
      }
    })();
    return () => {
      live = false;
    };
  }, [records, rules]);
}
