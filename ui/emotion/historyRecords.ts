// The page's history list: newest first, at most twelve records, and the
// object URLs its records own.

import type { CloudGenerationRecord } from '../gemini/speech/cloudGenerationRecord';

export const MAX_HISTORY_RECORDS = 12;

export const withNewRecord = (record: CloudGenerationRecord, list: readonly CloudGenerationRecord[]) =>
  [record, ...list].slice(0, MAX_HISTORY_RECORDS);

// A record that has left the list is not brought back.
export const withReplacedRecord = (record: CloudGenerationRecord, list: readonly CloudGenerationRecord[]) =>
  list.map((each) => (each.id === record.id ? record : each));

export function releaseUrl(url: string | undefined): void {
  if (url) URL.revokeObjectURL(url);
}

export function releaseRecordUrls(record: CloudGenerationRecord): void {
  releaseUrl(record.url);
  if (Array.isArray(record.segments)) record.segments.forEach((segment) => releaseUrl(segment.url));
}
