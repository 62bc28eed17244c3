// Which history lists are written. Not one that holds the same records as
// the last one asked for: writing the restored list back would need room for
// a second copy of all its audio and would store nothing new. After a
// failed write, only a list with less audio than the one that failed, so
// that a deletion made to free room is stored.

import type { CloudGenerationRecord } from '../gemini/speech/cloudGenerationRecord';
import { sameRecords } from './storedAudio';

const audioBytes = (list: readonly CloudGenerationRecord[]) =>
  list.reduce(
    (total, record) =>
      total +
      record.blob.size +
      (Array.isArray(record.segments) ? record.segments.reduce((sum, segment) => sum + segment.blob.size, 0) : 0),
    0,
  );

export function createHistoryWriteGate() {
  let last: readonly CloudGenerationRecord[] | null = null;
  let failedBytes: number | null = null;
  return {
    // the list as read: it is what is stored already
    restored(list: readonly CloudGenerationRecord[]) {
      last = list;
    },
    // true when `list` is to be written, which is then the last one asked for
    admit(list: readonly CloudGenerationRecord[]): boolean {
      if (last !== null && sameRecords(last, list)) return false;
      if (failedBytes !== null && audioBytes(list) >= failedBytes) return false;
      last = list;
      return true;
    },
    failed(list: readonly CloudGenerationRecord[]) {
      failedBytes = audioBytes(list);
    },
    stored() {
      failedBytes = null;
    },
    get failing() {
      return failedBytes !== null;
    },
  };
}

export type HistoryWriteGate = ReturnType<typeof createHistoryWriteGate>;
