import { expect, test } from 'vitest';

import type { CloudGenerationRecord } from '../../gemini/speech/cloudGenerationRecord';
import { recordFacts } from './AudioHistory2Section';

const off = {
  enableHumanization: false,
  enableCreativeAI: false,
  creativityLevel: 2,
  addPauses: true,
  addHesitations: true,
  addConversational: true,
} as const;
const segment = (index: number) => ({ index, text: `Parte ${index + 1}.`, blob: new Blob(), url: '' });
const record = (changes: Partial<CloudGenerationRecord>): CloudGenerationRecord => ({
  id: 'r',
  text: 'Texto.',
  voice: 'Kore',
  model: 'gemini-3.8-flash-tts',
  temperature: 1,
  url: '',
  blob: new Blob(),
  createdAt: 0,
  directionPrompt: '',
  segments: [],
  humanization: off,
  ...changes,
});

test.each([
  [
    'a bare record',
    {},
    'Data indisponível · gemini-3.8-flash-tts · Kore · 1 etapa(s) · direção padrão · sem humanização',
  ],
  [
    'a partial record, directed and humanized with the text director',
    {
      segments: [segment(0), segment(1)],
      recovery: { segmentPlan: ['a', 'b', 'c', 'd', 'e'], failedSegmentIndex: 2, errorMessage: '' },
      directionPrompt: 'calm',
      humanization: { ...off, enableHumanization: true, enableCreativeAI: true },
    },
    'Data indisponível · gemini-3.8-flash-tts · Kore · 2 de 5 etapa(s) · direção aplicada · humanizado com IA',
  ],
  [
    'a negative creation time',
    { humanization: { ...off, enableHumanization: true }, createdAt: -5 },
    'Data indisponível · gemini-3.8-flash-tts · Kore · 1 etapa(s) · direção padrão · humanizado',
  ],
])('%s', (_, changes, facts) => {
  expect(recordFacts(record(changes))).toBe(facts);
});

test('a real creation time is written in Brazilian Portuguese', () => {
  expect(recordFacts(record({ createdAt: Date.UTC(2026, 11, 16, 12, 30) })).split(' · ')[0]).toMatch(
    /^16\/12\/2026,? \d\d:30$/,
  );
});
