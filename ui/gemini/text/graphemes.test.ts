import { describe, expect, test } from 'vitest';

import { countGraphemes } from './graphemes';

const wholeText = (text: string) =>
  [...new Intl.Segmenter(undefined, { granularity: 'grapheme' }).segment(text)].length;

describe('countGraphemes', () => {
  test.each([
    ['', 0],
    ['abc', 3],
    ['\u{1F1E7}\u{1F1F7}', 1], // a flag: two regional indicators
    ['e\u0301', 1], // e with a combining acute accent
    ['Olá', 3],
    ['\r\n', 1],
    ['👩‍👩‍👧', 1],
    ['a😀b', 3],
  ])('%j counts %i characters', (text, count) => {
    expect(countGraphemes(text)).toBe(count);
  });

  test('a long text counts as the whole text does, whatever falls on a window edge', () => {
    const pieces = [
      'a',
      ' ',
      'é',
      'e\u0301',
      '\u{1F1E7}\u{1F1F7}',
      '👩‍👩‍👧',
      '\r',
      '\n',
      '😀',
      '\u{1F1FA}',
      'ç',
      '\u200d',
      '\ufe0f',
      '한',
      '\u1100',
      '\u1161',
      '\u0600',
      'क्',
      'ष',
      '©',
      '中',
      'Я',
      '\u0483',
      '—',
    ];
    let seed = 7;
    const random = () => (seed = (seed * 1103515245 + 12345) % 2 ** 31) / 2 ** 31;
    const joining = pieces.filter((piece) => !/^[ a-zçé©中Я—\n]$/.test(piece));
    for (let round = 0; round < 40; round += 1) {
      const choices = round % 2 === 0 ? pieces : joining;
      let text = '';
      while (text.length < 3_000) text += choices[Math.floor(random() * choices.length)];
      expect(countGraphemes(text)).toBe(wholeText(text));
    }
    // Lone regional indicators pair up across the whole run.
    expect(countGraphemes('\u{1F1E7}'.repeat(5001))).toBe(2501);
    expect(countGraphemes('😀'.repeat(5000))).toBe(5000);
  });

  test('one cluster longer than a window counts once', () => {
    expect(countGraphemes('a' + '\u0301'.repeat(10_000) + 'b')).toBe(2);
  });
});
