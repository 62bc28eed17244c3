// @vitest-environment node
import { describe, expect, test } from 'vitest';

import { restoreAudioHistory, toAudioHistoryEntries } from './emotion2History';

const wav = (bytes = 44) => new Blob([new Uint8Array(bytes)], { type: 'audio/wav' });
const segment = (index: number, bytes = 44) => ({ index, text: `etapa ${index}`, blob: wav(bytes) });
const humanization = {
  enableHumanization: true,
  enableCreativeAI: true,
  creativityLevel: 1,
  addPauses: false,
  addHesitations: true,
  addConversational: false,
};

function audio(overrides: Record<string, unknown> = {}) {
  return {
    id: 'r1',
    text: 'Oi <sigh> tudo bem?',
    voice: 'voice_abc',
    model: 'gemini-3.8-flash-lite-tts',
    temperature: 1,
    createdAt: 1_800_000_000_000,
    directionPrompt: 'calm narrator',
    humanization,
    blob: wav(),
    segments: [segment(0)],
    ...overrides,
  };
}

const first = (stored: unknown) => restoreAudioHistory([{ audio: stored }]).audios[0];

describe('restoreAudioHistory', () => {
  test.each<[string, unknown]>([
    ['nothing stored', null],
    ['a record instead of a list', { audio: audio() }],
    ['entries without a record', [null, 'r1', { projectIndex: 1 }, { audio: 'r1' }]],
    ['records without an id or a text', [{ audio: audio({ id: 3 }) }, { audio: audio({ text: undefined }) }]],
  ])('%s gives an empty history', (_, stored) => {
    expect(restoreAudioHistory(stored)).toEqual({ audios: [], projects: new Map() });
  });

  test.each([
    ['a 43-byte audio', { blob: wav(43) }, false],
    ['a 44-byte audio', { blob: wav(44) }, true],
    ['audio marked unavailable', { audioUnavailable: true }, false],
  ])('%s', (_, overrides, available) => {
    const record = first(audio(overrides));
    expect(record.audioUnavailable).toBe(!available);
    expect(record.url === '').toBe(!available);
    if (!available) expect(record.blob.size).toBe(0);
  });

  const plan = ['a', 'b', 'c', 'd', 'e'];
  test.each([
    ['segments of 44 bytes', { segments: [segment(0), segment(1)] }, 2, false],
    ['a segment of 43 bytes', { segments: [segment(0), segment(1, 43)] }, undefined, false],
    [
      'a recovery that matches its segments',
      {
        segments: [segment(0), segment(1)],
        recovery: { segmentPlan: plan, failedSegmentIndex: 2, errorMessage: 'cota' },
      },
      2,
      true,
    ],
    [
      'failed at 2 of 5 with 3 segments',
      {
        segments: [segment(0), segment(1), segment(2)],
        recovery: { segmentPlan: plan, failedSegmentIndex: 2, errorMessage: 'cota' },
      },
      undefined,
      false,
    ],
  ])('%s', (_, overrides, segments, recovery) => {
    const record = first(audio(overrides));
    expect(record.segments?.length).toBe(segments);
    expect(record.recovery !== undefined).toBe(recovery);
    record.segments?.forEach((each) => expect(each.url).toMatch(/^blob:/));
  });

  test.each([
    ['the preview model', { model: 'gemini-3.1-flash-tts-preview' }, { model: 'gemini-3.8-flash-tts' }],
    ['the other 3.8 model', { model: 'gemini-3.8-flash-tts' }, { model: 'gemini-3.8-flash-tts' }],
    ['a blank voice', { voice: '' }, { voice: 'Voz anterior' }],
    ['an infinite temperature', { temperature: Infinity }, { temperature: 1 }],
    ['a creation time of 0', { createdAt: 0 }, { createdAt: 0 }],
    [
      'a humanization of the wrong shape',
      { humanization: { ...humanization, addPauses: 'sim' } },
      {
        humanization: {
          enableHumanization: false,
          enableCreativeAI: false,
          creativityLevel: 2,
          addPauses: true,
          addHesitations: true,
          addConversational: true,
        },
      },
    ],
    ['fields of later versions', { later: [1] }, { later: [1] }],
  ])('%s', (_, overrides, expected) => {
    expect(first(audio(overrides))).toMatchObject(expected);
  });

  test('project positions that are whole and not negative map their record', () => {
    const { audios, projects } = restoreAudioHistory([
      { audio: audio({ id: 'a' }), projectIndex: 2 },
      { audio: audio({ id: 'b' }), projectIndex: -1 },
      { audio: audio({ id: 'c' }), projectIndex: 0.5 },
      { audio: audio({ id: 'd' }), projectIndex: '1' },
      { audio: audio({ id: 'e' }), projectIndex: 0 },
      { audio: audio({ id: 'f' }) },
    ]);
    expect(audios.map((record) => record.id)).toEqual(['a', 'b', 'c', 'd', 'e', 'f']);
    expect([...projects]).toEqual([
      ['a', 2],
      ['e', 0],
    ]);
  });
});

describe('toAudioHistoryEntries', () => {
  test('stores records in order without URLs and reads back with the same projects', () => {
    const { audios } = restoreAudioHistory([
      { audio: audio({ id: 'new', segments: [segment(0), segment(1)] }) },
      { audio: audio({ id: 'old', voice: 'Kore' }) },
    ]);
    const entries = toAudioHistoryEntries(
      audios,
      new Map([
        ['new', 1],
        ['gone', 4],
      ]),
    );
    expect(entries.map((entry) => [entry.audio.id, entry.projectIndex])).toEqual([
      ['new', 1],
      ['old', undefined],
    ]);
    expect(entries[1]).not.toHaveProperty('projectIndex');
    expect(entries[0].audio).not.toHaveProperty('url');
    expect((entries[0].audio.segments as object[]).every((each) => !('url' in each))).toBe(true);
    expect(entries[0].audio.blob).toBe(audios[0].blob);
    const again = restoreAudioHistory(entries);
    expect(again.audios.map((record) => [record.id, record.segments.length, record.voice])).toEqual([
      ['new', 2, 'voice_abc'],
      ['old', 1, 'Kore'],
    ]);
    expect([...again.projects]).toEqual([['new', 1]]);
  });
});
