import { describe, expect, test } from 'vitest';

import {
  buildVoiceDesignDescription,
  buildVoiceDesignInstruct,
  DEFAULT_VOICE_DESIGN_ATTRIBUTES,
  findAttributeOption,
  overlayAttributes,
  VOICE_DESIGN_ATTRIBUTES,
  type VoiceDesignAttributes,
} from './voiceDesignAttributes';

const design = (change: Partial<VoiceDesignAttributes> = {}): VoiceDesignAttributes => ({
  ...DEFAULT_VOICE_DESIGN_ATTRIBUTES,
  ...change,
});

describe('the attribute table', () => {
  test('six attributes in the panel’s order, each default among its options', () => {
    expect(VOICE_DESIGN_ATTRIBUTES.map(({ attribute, label }) => [attribute, label])).toEqual([
      ['gender', 'Identidade'],
      ['age', 'Faixa etaria'],
      ['tone', 'Tom'],
      ['energy', 'Energia'],
      ['texture', 'Textura'],
      ['delivery', 'Entrega'],
    ]);
    for (const { attribute, options } of VOICE_DESIGN_ATTRIBUTES) {
      expect(options.map((entry) => entry.value)).toContain(DEFAULT_VOICE_DESIGN_ATTRIBUTES[attribute]);
    }
  });

  test.each([
    ['gender', 'androgynous', 'Andrógina'],
    ['age', 'mature', 'Maduro'],
    ['texture', 'airy', 'Aérea'],
    ['delivery', 'cinematic', 'Cinematográfica'],
    ['energy', 'loud', 'Suave'],
    ['tone', '', 'Quente'],
  ] as const)('%s %o reads as %o', (attribute, value, label) => {
    expect(findAttributeOption(attribute, value).label).toBe(label);
  });

  test('a saved design overlays the defaults with its own text values only', () => {
    expect(overlayAttributes({ tone: 'calm', texture: 'deep', pitch: 'x' })).toEqual(
      design({ tone: 'calm', texture: 'deep' }),
    );
    expect(overlayAttributes({ gender: 7 } as unknown as Record<string, string>)).toEqual(design());
  });
});

describe('the instruction', () => {
  test.each([
    ['the defaults in Portuguese', design(), 'portuguese', 'pt', 'female, middle-aged, moderate pitch'],
    ['the defaults in English', design(), 'english', 'en', 'female, middle-aged, moderate pitch, american accent'],
    ['an English code alone', design(), 'inglês', 'en', 'female, middle-aged, moderate pitch, american accent'],
    ['"english" inside another word', design(), 'englishish', 'xx', 'female, middle-aged, moderate pitch'],
    ['"en" inside another word', design(), 'slovenian', 'sl', 'female, middle-aged, moderate pitch'],
    [
      'an English variant',
      design(),
      'english (british)',
      'en-gb',
      'female, middle-aged, moderate pitch, american accent',
    ],
    [
      'androgynous, mature and deep',
      design({ gender: 'androgynous', age: 'mature', texture: 'deep' }),
      'portuguese',
      'pt',
      'elderly, low pitch',
    ],
    [
      'masculine, young and airy',
      design({ gender: 'masculine', age: 'young_adult', texture: 'airy' }),
      'french',
      'fr',
      'male, young adult, high pitch',
    ],
    ['velvety as clean', design({ texture: 'velvety' }), 'portuguese', 'pt', 'female, middle-aged, moderate pitch'],
    [
      'values outside the table',
      design({ gender: 'robot', age: 'ancient', texture: 'gravel' }),
      '',
      '',
      'middle-aged, moderate pitch',
    ],
    [
      'tone, energy and delivery',
      design({ tone: 'bright', energy: 'dynamic', delivery: 'commercial' }),
      'portuguese',
      'pt',
      'female, middle-aged, moderate pitch',
    ],
  ])('%s', (_, attributes, name, code, instruction) => {
    expect(buildVoiceDesignInstruct(attributes, name, code)).toBe(instruction);
  });
});

describe('the description', () => {
  test.each([
    ['the defaults', design(), 'Português (pt)', 'Voice design · Feminina · Quente · Natural · Português (pt)'],
    [
      'tone, energy and delivery',
      design({ tone: 'calm', energy: 'soft', delivery: 'narrative' }),
      'Inglês (en)',
      'Voice design · Feminina · Calma · Narrativa · Inglês (en)',
    ],
    [
      'age and texture do not enter it',
      design({ age: 'mature', texture: 'deep' }),
      'x',
      'Voice design · Feminina · Quente · Natural · x',
    ],
    [
      'an unknown value takes the first option',
      design({ gender: 'robot', delivery: '' }),
      'x',
      'Voice design · Feminina · Quente · Natural · x',
    ],
    ['no language label', design({ gender: 'masculine' }), '', 'Voice design · Masculina · Quente · Natural · Idioma'],
  ])('%s', (_, attributes, label, description) => {
    expect(buildVoiceDesignDescription(attributes, label)).toBe(description);
  });
});
