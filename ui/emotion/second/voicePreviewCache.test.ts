// @vitest-environment node
import { describe, expect, test } from 'vitest';

import {
  MAX_PREVIEW_CACHE_ENTRIES,
  matchesVoiceFilter,
  previewCacheKey,
  restorePreviewCache,
  validateSavedSampleInput,
  voiceDisplayLabel,
  withoutSample,
  withSavedSample,
  type PreviewCacheEntry,
} from './voicePreviewCache';

const sound = (bytes = 64) => new Blob([new Uint8Array(bytes)], { type: 'audio/wav' });
const entry = (voiceId: string, savedAt: number, fields: Partial<PreviewCacheEntry> = {}): PreviewCacheEntry => ({
  cacheKey: previewCacheKey(voiceId, fields.projectIndex),
  voiceId,
  label: `Amostra ${voiceId}`,
  blob: sound(),
  savedAt,
  ...fields,
});

test.each<[string, number | undefined, string]>([
  ['Kore', undefined, 'public:Kore'],
  ['voice_abc', 0, 'project-0:voice_abc'],
  ['voicekey_x', 3, 'project-3:voicekey_x'],
])('the cache key of %s in project %s is %s', (voiceId, projectIndex, key) => {
  expect(previewCacheKey(voiceId, projectIndex)).toBe(key);
});

describe('cleaning the stored cache', () => {
  test.each<{ name: string; stored: unknown }>([
    { name: 'nothing stored', stored: null },
    { name: 'an object', stored: { cacheKey: 'public:Kore' } },
    { name: 'a text', stored: 'public:Kore' },
  ])('$name reads as an empty cache', ({ stored }) => {
    expect(restorePreviewCache(stored)).toEqual([]);
  });

  test.each<{ name: string; value: unknown }>([
    { name: 'a 40-byte sample', value: entry('Kore', 1, { blob: sound(40) }) },
    { name: 'no sample', value: { ...entry('Kore', 1), blob: undefined } },
    { name: 'a sample that is not audio data', value: { ...entry('Kore', 1), blob: 'UklGRg==' } },
    { name: 'a label that is not text', value: { ...entry('Kore', 1), label: 7 } },
    { name: 'a description that is not text', value: { ...entry('Kore', 1), description: null } },
    { name: 'a language that is not text', value: { ...entry('Kore', 1), languageCode: ['pt-BR'] } },
    { name: 'a negative project', value: entry('voice_a', 1, { projectIndex: -1 }) },
    { name: 'a fractional project', value: entry('voice_a', 1, { projectIndex: 1.5 }) },
    { name: 'a time that is not finite', value: entry('Kore', Number.NaN) },
    { name: 'a time in text', value: { ...entry('Kore', 1), savedAt: '1' } },
    { name: 'a voice id that could leave its key', value: entry('../Kore', 1) },
    { name: 'a key of another voice', value: { ...entry('Kore', 1), cacheKey: 'public:Puck' } },
    {
      name: 'a key of another project',
      value: { ...entry('voice_a', 1, { projectIndex: 0 }), cacheKey: 'project-1:voice_a' },
    },
    { name: 'no entry at all', value: null },
  ])('an entry with $name is dropped', ({ value }) => {
    const kept = entry('Puck', 0);
    expect(restorePreviewCache([value, kept])).toEqual([kept]);
  });

  test('entries keep only their own fields, newest first, the newer one of a key', () => {
    const older = entry('Kore', 10, { label: 'antiga' });
    const newer = entry('Kore', 30, { label: 'nova', description: 'Voz firme', languageCode: 'pt-BR' });
    const project = entry('voice_a', 20, { projectIndex: 0 });
    const restored = restorePreviewCache([older, { ...project, extra: 'x' }, newer]);
    expect(restored).toEqual([newer, project]);
    expect(Object.keys(restored[1]).sort()).toEqual([
      'blob',
      'cacheKey',
      'label',
      'projectIndex',
      'savedAt',
      'voiceId',
    ]);
  });

  test('a full cache keeps the 100 newest samples', () => {
    const hundredAndOne = Array.from({ length: MAX_PREVIEW_CACHE_ENTRIES + 1 }, (_, i) => entry(`voz-${i}`, 1_000 + i));
    const restored = restorePreviewCache(hundredAndOne);
    expect(restored).toHaveLength(MAX_PREVIEW_CACHE_ENTRIES);
    expect(restored.map((kept) => kept.voiceId)).not.toContain('voz-0');
    expect(restored[0].voiceId).toBe('voz-100');
  });
});

describe('saving and removing a sample', () => {
  const full = Array.from({ length: MAX_PREVIEW_CACHE_ENTRIES }, (_, i) => entry(`voz-${i}`, 1_000 + i));

  test('a new sample in a full cache pushes out the oldest', () => {
    const saved = restorePreviewCache(
      withSavedSample(full, { voiceId: 'Kore', label: 'Juliana', blob: sound() }, 5_000),
    );
    expect(saved).toHaveLength(MAX_PREVIEW_CACHE_ENTRIES);
    expect(saved[0]).toMatchObject({ cacheKey: 'public:Kore', label: 'Juliana', savedAt: 5_000 });
    expect(saved.map((kept) => kept.voiceId)).not.toContain('voz-0');
  });

  test('renaming keeps the first save time and the place in the list', () => {
    const renamed = restorePreviewCache(
      withSavedSample(full, { voiceId: 'voz-0', label: 'Novo nome', blob: sound() }, 9_000),
    );
    expect(renamed).toHaveLength(MAX_PREVIEW_CACHE_ENTRIES);
    expect(renamed.at(-1)).toMatchObject({ voiceId: 'voz-0', label: 'Novo nome', savedAt: 1_000 });
  });

  test('the same voice in two projects and as a public voice are three samples', () => {
    let cache: PreviewCacheEntry[] = [];
    for (const projectIndex of [undefined, 0, 1])
      cache = withSavedSample(cache, { voiceId: 'voice_a', projectIndex, label: 'A', blob: sound() }, 1);
    expect(cache.map((kept) => kept.cacheKey).sort()).toEqual([
      'project-0:voice_a',
      'project-1:voice_a',
      'public:voice_a',
    ]);
    expect(withoutSample(cache, 'project-0:voice_a').map((kept) => kept.cacheKey)).toEqual([
      'project-1:voice_a',
      'public:voice_a',
    ]);
  });
});

test.each<{ label: string; description: string; result: ReturnType<typeof validateSavedSampleInput> }>([
  {
    label: '   A  \n\t B   ',
    description: '  Voz suave.  ',
    result: { ok: true, label: 'A B', description: 'Voz suave.' },
  },
  {
    label: ` ${'x'.repeat(40)}    ${'y'.repeat(39)} `,
    description: '',
    result: { ok: true, label: `${'x'.repeat(40)} ${'y'.repeat(39)}`, description: '' },
  },
  {
    label: '  \t ',
    description: '',
    result: { ok: false, message: 'Escolha um nome para encontrar esta voz na biblioteca.' },
  },
  { label: 'x'.repeat(81), description: '', result: { ok: false, message: 'Use até 80 caracteres no nome da voz.' } },
  {
    label: 'Nome',
    description: ` ${'d'.repeat(1_200)} `,
    result: { ok: true, label: 'Nome', description: 'd'.repeat(1_200) },
  },
  {
    label: 'Nome',
    description: 'd'.repeat(1_201),
    result: { ok: false, message: 'Use até 1.200 caracteres na descrição.' },
  },
])(
  'the name $label and a description of $description.length characters: $result.ok',
  ({ label, description, result }) => {
    expect(validateSavedSampleInput(label, description)).toEqual(result);
  },
);

test.each<{ name: string; voiceId: string; fallback: string; projectIndex?: number; label: string }>([
  { name: 'the saved name', voiceId: 'Kore', fallback: 'Juliana - Firme (Kore)', label: 'Minha Kore' },
  { name: "the catalogue's name when the saved one is blank", voiceId: 'Puck', fallback: '  Mario  ', label: 'Mario' },
  { name: 'the id when there is no name', voiceId: 'pt-br-ravi', fallback: ' ', label: 'pt-br-ravi' },
  {
    name: 'the saved name of this project only',
    voiceId: 'voice_a',
    fallback: 'Catálogo',
    projectIndex: 1,
    label: 'Catálogo',
  },
  { name: "a project's saved name", voiceId: 'voice_a', fallback: 'Catálogo', projectIndex: 0, label: 'Da chave 1' },
])('a voice is named by $name', ({ voiceId, fallback, projectIndex, label }) => {
  const cache = [
    entry('Kore', 3, { label: ' Minha Kore ' }),
    entry('Puck', 2, { label: '  ' }),
    entry('voice_a', 1, { projectIndex: 0, label: 'Da chave 1' }),
  ];
  expect(voiceDisplayLabel(cache, voiceId, fallback, projectIndex)).toBe(label);
});

test.each<{ search: string; language: string; matches: boolean }>([
  { search: '', language: '', matches: true },
  { search: '   ', language: 'pt-BR', matches: true },
  { search: 'NARRACAO', language: '', matches: true },
  { search: ' acolhedora ', language: 'pt-BR', matches: true },
  { search: 'voice_nar', language: '', matches: true },
  { search: 'Clara', language: '', matches: true },
  { search: 'narração', language: 'pt-PT', matches: false },
  { search: 'grave', language: '', matches: false },
])('search $search in language $language matches: $matches', ({ search, language, matches }) => {
  const saved = entry('voice_narradora', 1, {
    label: 'Narração Clara',
    description: 'Voz acolhedora',
    languageCode: 'pt-BR',
    projectIndex: 0,
  });
  expect(matchesVoiceFilter(saved, search, language)).toBe(matches);
});
