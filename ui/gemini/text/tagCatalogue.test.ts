import { describe, expect, test } from 'vitest';

import { countCatalogueTags, formatAllowedTags, hasCatalogueTag, tagCatalogue, tagCategoryOf } from './tagCatalogue';

// tag, offered to the analysis, category
const expected: [string, boolean, string][] = [
  ['sigh', false, 'emotion'],
  ['sighs', true, 'emotion'],
  ['laughing', false, 'emotion'],
  ['laughs', true, 'emotion'],
  ['uhm', true, 'hesitation'],
  ['cough', true, 'emotion'],
  ['gasp', true, 'emotion'],
  ['giggles', true, 'emotion'],
  ['yawn', true, 'emotion'],
  ['sarcasm', false, 'emotion'],
  ['robotic', false, 'style'],
  ['shouting', true, 'emotion'],
  ['whispering', false, 'emotion'],
  ['whispers', true, 'emotion'],
  ['whisper', true, 'emotion'],
  ['extremely fast', false, 'style'],
  ['very fast', true, 'style'],
  ['very slow', true, 'style'],
  ['short pause', true, 'pacing'],
  ['medium pause', true, 'pacing'],
  ['long pause', true, 'pacing'],
  ['excitedly', true, 'emotion'],
  ['reluctantly', true, 'emotion'],
  ['amazed', true, 'emotion'],
  ['crying', true, 'emotion'],
  ['curious', true, 'emotion'],
  ['excited', true, 'emotion'],
  ['mischievously', true, 'emotion'],
  ['panicked', true, 'emotion'],
  ['sarcastic', true, 'emotion'],
  ['sarcastically', true, 'emotion'],
  ['serious', true, 'emotion'],
  ['tired', true, 'emotion'],
  ['trembling', true, 'emotion'],
  ['bored', true, 'emotion'],
  ['scared', false, 'emotion'],
];

describe('tagCatalogue', () => {
  test('holds the thirty-six tags in order with their flags and categories', () => {
    expect(tagCatalogue.map((entry) => [entry.tag, entry.recommendedForAutoInsert, entry.category])).toEqual(expected);
    expect(tagCatalogue[1]).toEqual({
      tag: 'sighs',
      description: 'sigh sound, relief, frustration, or tiredness',
      source: 'google-ai-doc',
      recommendedForAutoInsert: true,
      category: 'emotion',
    });
    expect(tagCatalogue.filter((entry) => entry.source === 'cloud-tts-doc').map((entry) => entry.tag)).toEqual([
      'sigh',
      'laughing',
      'uhm',
      'sarcasm',
      'robotic',
      'whispering',
      'extremely fast',
      'medium pause',
      'long pause',
      'scared',
    ]);
  });

  test.each([
    ['[LAUGHS]', 1],
    ['[laughs loudly]', 0],
    ['[ laughs ]', 0],
    ['laughs', 0],
    ['[sigh][sighs] e [Short Pause]!', 3],
    ['[whisper] [whispers] [whispering]', 3],
    ['[extremely fast] [very  fast] [happy]', 1],
    ['[[gasp]]', 1],
    ['', 0],
  ])('%j holds %i catalogue tags', (text, count) => {
    expect(countCatalogueTags(text)).toBe(count);
    expect(hasCatalogueTag(text)).toBe(count > 0);
  });

  test('the count does not depend on earlier calls', () => {
    expect([
      countCatalogueTags('[gasp] [gasp]'),
      countCatalogueTags('[gasp]'),
      hasCatalogueTag('[gasp]'),
      hasCatalogueTag('[gasp]'),
    ]).toEqual([2, 1, true, true]);
  });

  test.each([
    ['  SHORT PAUSE ', 'pacing'],
    ['Laughs', 'emotion'],
    ['uhm', 'hesitation'],
    ['very slow', 'style'],
    ['[sighs]', null],
    ['happy', null],
    ['', null],
  ])('the category of %j is %s', (tag, category) => {
    expect(tagCategoryOf(tag)).toBe(category);
  });

  test('the allowed-tags block lists only the offered tags, by category', () => {
    const block = formatAllowedTags();
    const sections = block.split('\n\n');
    expect(sections.map((section) => section.split('\n')[0])).toEqual([
      'Preferred expressive reactions and local emotion cues:',
      'Conversational hesitations:',
      'Local delivery modifiers:',
      'Pacing tags (use sparingly; punctuation already creates natural pauses):',
    ]);
    expect(sections.map((section) => section.split('\n').length - 1)).toEqual([23, 1, 2, 3]);
    expect(block.split('\n')[1]).toBe('- [sighs] for sigh sound, relief, frustration, or tiredness');
    expect(sections[1]).toBe('Conversational hesitations:\n- [uhm] for natural conversational hesitation sound');
    expect(sections[3].split('\n').slice(1)).toEqual([
      '- [short pause] for short pause before the next section',
      '- [medium pause] for medium pause between major ideas or sections',
      '- [long pause] for long pause for an exceptional dramatic moment',
    ]);
    for (const tag of ['sigh', 'laughing', 'sarcasm', 'robotic', 'whispering', 'extremely fast', 'scared'])
      expect(block).not.toContain(`[${tag}]`);
  });
});
