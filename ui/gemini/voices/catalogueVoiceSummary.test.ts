// @vitest-environment node
import { describe, expect, test } from 'vitest';

import {
  accentLabel,
  describeCatalogueVoice,
  hasUnnegatedMatch,
  languageLabel,
  voiceTraitRules,
} from './catalogueVoiceSummary';
import type { CatalogueVoice } from './geminiVoiceCatalogue';

const voice = (fields: Omit<CatalogueVoice, 'id'>): CatalogueVoice => ({ id: 'v1', ...fields });

describe('the summary of a catalogue voice', () => {
  test.each<{ name: string; voice: CatalogueVoice; summary: string }>([
    {
      name: 'a denied trait, and a clause that restarts after "with"',
      voice: voice({ description: 'Warm, not breathy, with a deep tone' }),
      summary: 'Voz · timbre grave · tom acolhedor',
    },
    {
      name: 'gender in capitals, two traits and an accent',
      voice: voice({ gender: 'FEMALE', description: 'Soft and bright', accent: 'Brazilian Portuguese' }),
      summary: 'Voz feminina · timbre suave · timbre brilhante · sotaque brasileiro',
    },
    {
      name: 'a Portuguese trait word with an accent',
      voice: voice({ description: 'Uma leitura ágil' }),
      summary: 'Voz · ritmo ágil',
    },
    {
      name: 'a description already written in Portuguese',
      voice: voice({ gender: 'male', description: '  Voz grave com SOTAQUE carioca.  ', accent: 'carioca' }),
      summary: 'Voz grave com SOTAQUE carioca.',
    },
    {
      name: 'nothing to read',
      voice: voice({ display_name: 'Orion' }),
      summary: 'Ouça a amostra para conhecer o timbre e a interpretação desta voz.',
    },
    {
      name: 'the name read when there is no description',
      voice: voice({ display_name: 'Calm Narrator', description: '  ' }),
      summary: 'Voz · tom tranquilo',
    },
    {
      name: 'gender read from the text',
      voice: voice({ description: 'A mature female voice' }),
      summary: 'Voz feminina · perfil maduro',
    },
    {
      name: '"male" read as a whole word only',
      voice: voice({ description: 'Not a female voice; a male one' }),
      summary: 'Voz masculina',
    },
    {
      name: 'an unknown gender',
      voice: voice({ gender: 'other', description: 'Husky' }),
      summary: 'Voz · timbre rouco',
    },
    {
      name: 'a hyphenated word written with a space',
      voice: voice({ description: 'A low pitched voice' }),
      summary: 'Voz · timbre grave',
    },
    {
      name: 'a word inside another word',
      voice: voice({ description: 'Cleanliness and softness' }),
      summary: 'Ouça a amostra para conhecer o timbre e a interpretação desta voz.',
    },
    {
      name: 'at most six traits, in table order',
      voice: voice({
        description: 'Young child, slow, serious, expressive, energetic, friendly, calm, warm voice',
        gender: 'neutral',
      }),
      summary:
        'Voz neutra · tom acolhedor · tom tranquilo · tom amigável · tom animado · interpretação expressiva · tom sério',
    },
    {
      name: 'a Portuguese negation',
      voice: voice({ description: 'Sem rouquidão, sem ser rouca; bright' }),
      summary: 'Voz · timbre brilhante',
    },
    { name: 'only an accent', voice: voice({ accent: 'from Rio de Janeiro' }), summary: 'Voz · sotaque carioca' },
  ])('$name', ({ voice: entry, summary }) => {
    expect(describeCatalogueVoice(entry)).toBe(summary);
  });

  test.each<[string, string, boolean]>([
    ['not warm', 'warm', false],
    ['not warm, but warm', 'warm', true],
    ["It isn't breathy", 'breathy', false],
    ['It is not breathy', 'breathy', false],
    ['never harsh and breathy', 'breathy', true],
    ['without any rasp', 'rasp', false],
    ['Não é grave', 'grave', false],
    ['NOT '.concat('x'.repeat(60), ' warm'), 'warm', true],
  ])('in %j, %s counts: %s', (text, word, counts) => {
    expect(hasUnnegatedMatch(text, word)).toBe(counts);
  });

  test('every trait rule has a label and words', () => {
    expect(voiceTraitRules).toHaveLength(24);
    expect(voiceTraitRules.every((entry) => entry.label !== '' && entry.words.length > 0)).toBe(true);
  });

  test.each<[string, string]>([
    ['Paulistano', 'sotaque paulista'],
    ['Sao Paulo', 'sotaque paulista'],
    ['northeast Brazil', 'sotaque nordestino'],
    ['European Portuguese', 'sotaque português'],
    ['General American', 'sotaque americano'],
    ['padrão', 'sotaque neutro'],
    ['castellano', ''],
    ['', ''],
  ])('the accent %j reads %j', (accent, label) => {
    expect(accentLabel(accent)).toBe(label);
  });
});

test.each<[string, string]>([
  ['', ''],
  ['pt-BR', 'Português (Brasil)'],
  ['pt-PT', 'Português (Portugal)'],
  ['fr', 'Francês'],
  ['en-US', 'Inglês (Estados Unidos)'],
  ['qaa', ''],
  ['not a code', ''],
])('the language %j is named %j', (code, label) => {
  expect(languageLabel(code)).toBe(label);
});
