import { describe, expect, test } from 'vitest';

import { BATCH_CONFIG } from './batchConfig';
import { ALL_VOICES, FEMALE_VOICES, filterVoices, splitVoiceLabel } from './batchVoices';
import { geminiVoices } from '../gemini/voices/cloudVoices';

const names = (voices: readonly { name: string }[]) => voices.map((voice) => voice.name);

describe('the batch voice catalogue', () => {
  test('holds the same thirty voices as the emotion pages, in the same order, with its own labels', () => {
    expect(names(ALL_VOICES)).toEqual(names(geminiVoices));
    expect(ALL_VOICES[0].label).toBe('Ana - Alegre e enérgica (Zephyr)');
    expect(ALL_VOICES.find((voice) => voice.name === 'Charon')?.label).toBe(
      'Carlos - Conversacional com autoridade suave (Charon)',
    );
    expect(ALL_VOICES.find((voice) => voice.name === 'Achird')?.label).toBe('Armando - Amigável (Achird)');
    for (const voice of ALL_VOICES) expect(voice.label.endsWith(` (${voice.name})`), voice.label).toBe(true);
    expect(BATCH_CONFIG.ALL_VOICES).toBe(ALL_VOICES);
    expect(BATCH_CONFIG.AUDIO.VOICE).toBe('Aoede');
  });

  test('every female name is in the catalogue', () => {
    expect(FEMALE_VOICES).toHaveLength(14);
    for (const name of FEMALE_VOICES) expect(names(ALL_VOICES)).toContain(name);
  });
});

describe('filterVoices', () => {
  test.each([
    { filter: 'all' as const, favorites: [], count: 30, first: 'Zephyr', last: 'Sulafat' },
    { filter: 'female' as const, favorites: [], count: 14, first: 'Zephyr', last: 'Sulafat' },
    { filter: 'male' as const, favorites: [], count: 16, first: 'Charon', last: 'Sadaltager' },
    { filter: 'favorites' as const, favorites: [], count: 0, first: undefined, last: undefined },
  ])('$filter shows $count voices', ({ filter, favorites, count, first, last }) => {
    const shown = filterVoices(filter, favorites);
    expect(shown).toHaveLength(count);
    expect(shown[0]?.name).toBe(first);
    expect(shown.at(-1)?.name).toBe(last);
  });

  test('favourites keep the catalogue order, and a stored name the catalogue lacks is never shown', () => {
    expect(names(filterVoices('favorites', ['Puck', 'Desconhecida', 'Kore']))).toEqual(['Kore', 'Puck']);
  });
});

test.each([
  ['Ana - Alegre e enérgica (Zephyr)', 'Ana', 'Alegre e enérgica (Zephyr)'],
  ['Carlos Eduardo - Equilibrado (Schedar)', 'Carlos Eduardo', 'Equilibrado (Schedar)'],
  ['Sem separador', 'Sem separador', ''],
])('the label %j splits into its persona and its description', (label, persona, description) => {
  expect(splitVoiceLabel(label)).toEqual({ persona, description });
});
