// @vitest-environment node
import { afterEach, describe, expect, test, vi } from 'vitest';

import type { CloudGenerationRecord } from '../gemini/speech/cloudGenerationRecord';
import { defaultEmotionTtsForm } from '../gemini/speech/emotionTtsForm';
import {
  restoreEmotionTtsForm,
  restoreHistoryEntry,
  restoreHumanizationReview,
  toStoredRecord,
} from './emotionTtsStorage';

afterEach(() => vi.restoreAllMocks());

const wav = (bytes = 4) => new Blob([new Uint8Array(bytes)], { type: 'audio/wav' });
const humanization = {
  enableHumanization: true,
  enableCreativeAI: false,
  creativityLevel: 3,
  addPauses: false,
  addHesitations: true,
  addConversational: false,
};
const defaults = {
  enableHumanization: false,
  enableCreativeAI: false,
  creativityLevel: 2,
  addPauses: true,
  addHesitations: true,
  addConversational: true,
};
const segment = (index: number) => ({ index, text: `etapa ${index}`, blob: wav() });

function stored(overrides: Record<string, unknown> = {}) {
  return {
    id: 'r1',
    text: 'Olá',
    voice: 'Kore',
    model: 'gemini-3.1-flash-tts-preview',
    temperature: 0.7,
    createdAt: 1_700_000_000_000,
    directionPrompt: 'calmo',
    humanization,
    blob: wav(),
    audioUnavailable: false,
    segments: [segment(0), segment(1)],
    ...overrides,
  };
}

describe('restoreEmotionTtsForm', () => {
  test.each([
    ['a value that is not a record', 'texto', {}],
    ['a model not in the list', { model: 'gemini-2.0-tts', voice: 'Puck', text: 'oi' }, { voice: 'Puck', text: 'oi' }],
    ['a text that is not a text', { text: 42, enableHumanization: true }, { enableHumanization: true }],
    ['the old download format', { downloadFormat: 'mp3', voice: 'Zephyr' }, { voice: 'Zephyr' }],
    [
      'fields of the wrong kind or range',
      { voice: 'Ninguém', temperature: 'quente', creativityLevel: 7, addPauses: 'sim', directionPromptId: 'sumiu' },
      {},
    ],
    [
      'no voice and the custom direction',
      { voice: '', directionPromptId: 'custom', customDirectionPrompt: 'Fale baixo' },
      { voice: '', directionPromptId: 'custom', customDirectionPrompt: 'Fale baixo' },
    ],
  ])('%s', (_, value, expected) => {
    const form = restoreEmotionTtsForm(value);
    expect(form).toEqual({ ...defaultEmotionTtsForm(), ...expected });
    expect(form).not.toHaveProperty('downloadFormat');
  });

  test('fields the form does not know pass through', () => {
    expect(restoreEmotionTtsForm({ later: [1] })).toMatchObject({ later: [1], voice: 'Kore' });
  });
});

describe('restoreHistoryEntry', () => {
  test('a sound record comes back with fresh URLs and every field', () => {
    const record = restoreHistoryEntry({ ...stored(), extra: 'fica', url: 'blob:antigo' })!;
    expect(record).toMatchObject({
      id: 'r1',
      voice: 'Kore',
      temperature: 0.7,
      audioUnavailable: false,
      humanization,
      extra: 'fica',
    });
    expect(record.url).toMatch(/^blob:/);
    expect(record.url).not.toBe('blob:antigo');
    expect(record.segments.map((each) => [each.index, each.text, each.url.startsWith('blob:')])).toEqual([
      [0, 'etapa 0', true],
      [1, 'etapa 1', true],
    ]);
  });

  test.each([
    ['not an object', 'r1'],
    ['an id that is not a text', { ...stored(), id: 7 }],
    ['a text that is not a text', { ...stored(), text: null }],
  ])('%s is skipped', (_, value) => {
    expect(restoreHistoryEntry(value)).toBeNull();
  });

  test.each([
    ['no blob', { blob: undefined }],
    ['an empty blob', { blob: wav(0) }],
    ['marked unavailable', { audioUnavailable: true }],
  ])('%s: no sound, an empty URL', (_, overrides) => {
    const record = restoreHistoryEntry(stored(overrides))!;
    expect(record).toMatchObject({ audioUnavailable: true, url: '' });
    expect(record.blob.size).toBe(0);
    expect(toStoredRecord(record)).not.toHaveProperty('blob');
  });

  const plan = ['a', 'b', 'c', 'd', 'e'];
  const recovery = (failedSegmentIndex: number, extra = {}) => ({
    segmentPlan: plan,
    failedSegmentIndex,
    errorMessage: 'cota',
    ...extra,
  });
  test.each([
    ['a sound recovery keeps both', { segments: [segment(0), segment(1)], recovery: recovery(2) }, 2, true],
    ['a failed index of 0 loses both', { segments: [], recovery: recovery(0) }, undefined, false],
    ['a count that differs loses both', { segments: [segment(0)], recovery: recovery(2) }, undefined, false],
    [
      'a plan no longer than the index loses both',
      { segments: [segment(0), segment(1)], recovery: { ...recovery(2), segmentPlan: ['a', 'b'] } },
      undefined,
      false,
    ],
    ['indices out of order lose the segments, not the sound', { segments: [segment(1), segment(0)] }, undefined, false],
    [
      'a segment without sound loses them',
      { segments: [segment(0), { index: 1, text: 'x', blob: wav(0) }] },
      undefined,
      false,
    ],
    ['an empty list is sound', { segments: [] }, 0, false],
  ])('%s', (_, overrides, segments, keepsRecovery) => {
    const record = restoreHistoryEntry(stored(overrides))!;
    expect(record.segments?.length).toBe(segments);
    expect(record.recovery !== undefined).toBe(keepsRecovery);
    expect(record.audioUnavailable).toBe(false);
  });

  test.each([
    ['a blank voice', { voice: '  ' }, { voice: 'Voz anterior' }],
    ['a temperature that is not a number', { temperature: 'alta' }, { temperature: 1 }],
    ['an unknown model', { model: 'outro' }, { model: 'gemini-3.1-flash-tts-preview' }],
    ['no creation time', { createdAt: -5 }, { createdAt: 0 }],
    ['a direction that is not a text', { directionPrompt: 3 }, { directionPrompt: '' }],
    [
      'a humanization of the wrong shape',
      { humanization: { ...humanization, creativityLevel: 4 } },
      { humanization: defaults },
    ],
  ])('%s', (_, overrides, expected) => {
    expect(restoreHistoryEntry(stored(overrides))).toMatchObject(expected);
  });
});

describe('toStoredRecord', () => {
  test('keeps the audio and the segments, never a URL', () => {
    const record = {
      ...restoreHistoryEntry(
        stored({ recovery: { segmentPlan: ['a', 'b', 'c'], failedSegmentIndex: 2, errorMessage: 'x' } }),
      )!,
    } as CloudGenerationRecord;
    const entry = toStoredRecord(record);
    expect(entry).not.toHaveProperty('url');
    expect(entry.blob).toBe(record.blob);
    expect(entry.segments).toEqual(record.segments.map(({ index, text, blob }) => ({ index, text, blob })));
    expect(entry.recovery).toEqual({ segmentPlan: ['a', 'b', 'c'], failedSegmentIndex: 2, errorMessage: 'x' });
    expect(restoreHistoryEntry(entry)).toMatchObject({ id: 'r1', recovery: entry.recovery });
  });
});

describe('restoreHumanizationReview', () => {
  test.each([
    [
      { sourceText: 'a', settingsSignature: 's', text: 'b' },
      { sourceText: 'a', settingsSignature: 's', text: 'b' },
    ],
    [{ sourceText: 'a', settingsSignature: 's', text: 3 }, null],
    [null, null],
    ['texto', null],
  ])('%j', (value, expected) => {
    expect(restoreHumanizationReview(value)).toEqual(expected);
  });
});
