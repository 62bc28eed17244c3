import { describe, expect, test } from 'vitest';

import type { CloudGenerationRecord } from '../gemini/speech/cloudGenerationRecord';
import { createHistoryWriteGate } from './historyWriteGate';

const record = (id: string, bytes: number, segmentBytes: number[] = []) =>
  ({
    id,
    blob: new Blob([new Uint8Array(bytes)]),
    segments: segmentBytes.map((size, index) => ({ index, text: '', blob: new Blob([new Uint8Array(size)]), url: '' })),
  }) as unknown as CloudGenerationRecord;

describe('which history lists are written', () => {
  test('not the restored list, nor the same list again; any change is', () => {
    const gate = createHistoryWriteGate();
    const restored = [record('a', 10), record('b', 10)];
    gate.restored(restored);
    expect(gate.admit(restored)).toBe(false);
    expect(gate.admit([...restored])).toBe(false);
    const added = [record('c', 10), ...restored];
    expect(gate.admit(added)).toBe(true);
    expect(gate.admit(added)).toBe(false);
    expect(gate.admit(restored)).toBe(true);
  });

  test('after a failed write only a list with less audio is tried, and a stored one opens the way again', () => {
    const gate = createHistoryWriteGate();
    const a = record('a', 100, [50, 50]);
    const b = record('b', 100);
    gate.restored([a, b]);
    const grown = [record('c', 10), a, b];
    expect(gate.admit(grown)).toBe(true);
    gate.failed(grown);
    expect(gate.failing).toBe(true);
    // a resume that makes a record larger, and a new record, are not tried
    expect(gate.admit([record('d', 10), record('c', 10), a, b])).toBe(false);
    expect(gate.admit([record('c', 20), a, b])).toBe(false);
    const deleted = [record('c', 10), b];
    expect(gate.admit(deleted)).toBe(true);
    gate.stored();
    expect(gate.failing).toBe(false);
    expect(gate.admit([record('e', 500), ...deleted])).toBe(true);
  });
});
