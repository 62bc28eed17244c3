import { describe, expect, test } from 'vitest';

import { chunkTextForAnalysis, chunkTextForSpeech, cloudSpeechConfig } from './textChunking';

const x = (n: number) => 'x'.repeat(n);
const texts = (chunks: { text: string }[]) => chunks.map((chunk) => chunk.text);
const indexes = (chunks: { index: number }[]) => chunks.map((chunk) => chunk.index);
const noSpace = (text: string) => text.replace(/\s/g, '');

// A script of words and sentences of varied lengths, with tags and emoji.
function sampleScript(length: number, seed: number): string {
  const words = [
    'palavra',
    'é',
    'ação',
    '<sigh>',
    '[short pause]',
    '😀',
    '🇧🇷',
    'fim.',
    'mesmo?',
    'sim!',
    '\n\n',
    '\n',
    'texto',
    'longo',
  ];
  let state = seed;
  const random = () => (state = (state * 1103515245 + 12345) % 2 ** 31) / 2 ** 31;
  let text = '';
  while (text.length < length) text += words[Math.floor(random() * words.length)] + (random() < 0.9 ? ' ' : '');
  return text;
}

describe('chunkTextForSpeech', () => {
  test('keeps a text of up to 1,800 units as one untrimmed chunk', () => {
    const text = `  ${x(1796)}  `;
    expect(chunkTextForSpeech(text)).toEqual([{ text, index: 0 }]);
    expect(chunkTextForSpeech('')).toEqual([{ text: '', index: 0 }]);
  });

  test.each([
    ['a sentence end at the cut itself joins the first chunk', x(1800) + '.', [x(1800) + '.']],
    ['without a mark or a space the cut is hard', x(1801), [x(1800), 'x']],
    ['a sentence end past 350 units wins', `${x(1000)}. ${x(1000)}`, [`${x(1000)}.`, x(1000)]],
    [
      'a sentence end within 350 units gives way to the last space',
      `${x(300)}. ${x(600)} ${x(1200)}`,
      [`${x(300)}. ${x(600)}`, x(1200)],
    ],
    [
      'marks and spaces only in the first 350 units leave hard cuts',
      `a. b ${x(4000)}`,
      [`a. b ${x(1795)}`, x(1800), x(405)],
    ],
    [
      'white space between the cuts is dropped and the indexes stay consecutive',
      x(1800) + ' '.repeat(1800) + 'yyy',
      [x(1800), 'yyy'],
    ],
  ])('%s', (_case, text, expected) => {
    const chunks = chunkTextForSpeech(text);
    expect(texts(chunks)).toEqual(expected);
    expect(indexes(chunks)).toEqual(expected.map((_, index) => index));
  });

  test.each([
    ['an angle-bracket tag', '<', '>'],
    ['a square-bracket tag', '[', ']'],
  ])('%s that straddles the cut moves whole into the next chunk', (_case, open, close) => {
    const text = `${x(1795)}${open}short pause${close} ${x(100)}`;
    expect(texts(chunkTextForSpeech(text))).toEqual([x(1795), `${open}short pause${close} ${x(100)}`]);
  });

  test('a bracket that never closes does not move the cut', () => {
    expect(texts(chunkTextForSpeech(`${x(1793)}<short pause ${x(100)}`))).toEqual([
      `${x(1793)}<short`,
      `pause ${x(100)}`,
    ]);
  });

  test('an emoji on the hard cut stays whole', () => {
    const chunks = texts(chunkTextForSpeech(`${x(1799)}😀${x(10)}`));
    expect(chunks).toEqual([x(1799), `😀${x(10)}`]);
  });

  test('long scripts lose nothing but white space, and no chunk passes 1,801 units', () => {
    for (const seed of [1, 2, 3, 4, 5]) {
      const text = sampleScript(40_000, seed);
      const chunks = chunkTextForSpeech(text);
      expect(noSpace(texts(chunks).join(''))).toBe(noSpace(text));
      for (const chunk of texts(chunks)) {
        expect(chunk.length).toBeLessThanOrEqual(cloudSpeechConfig.MAX_CHUNK_SIZE + 1);
        expect(chunk).toBe(chunk.trim());
        expect(chunk).not.toMatch(/^[\udc00-\udfff]|[\ud800-\udbff]$/);
        expect(chunk).not.toMatch(/<[^>]*$|\[[^\]]*$/);
      }
      expect(indexes(chunks)).toEqual(chunks.map((_, index) => index));
    }
  });
});

describe('chunkTextForAnalysis', () => {
  test('the chunks of any script, joined, give back the script', () => {
    for (const seed of [1, 2, 3, 4, 5, 6]) {
      const text = sampleScript(20_000, seed);
      expect(texts(chunkTextForAnalysis(text)).join('')).toBe(text);
    }
    expect(chunkTextForAnalysis('')).toEqual([]);
  });

  test.each([
    [
      'a paragraph break past 350 units wins over a later sentence end',
      `${x(400)}\n\n${x(1298)}. ${x(500)}`,
      [`${x(400)}\n\n`, `${x(1298)}. ${x(500)}`],
    ],
    ['then the last sentence end', `${x(100)}\n\n${x(1000)}? ${x(1000)}`, [`${x(100)}\n\n${x(1000)}?`, ` ${x(1000)}`]],
    ['then the last line feed', `${x(1000)}\n${x(1000)}`, [`${x(1000)}\n`, x(1000)]],
    ['then the last space, which begins the next chunk', `${x(1000)} ${x(1000)}`, [x(1000), ` ${x(1000)}`]],
    ['else the full window', `${x(10)} ${x(2000)}`, [`${x(10)} ${x(1789)}`, x(211)]],
    ['whose end steps back off a surrogate pair', `${x(1799)}😀${x(10)}`, [x(1799), `😀${x(10)}`]],
  ])('cuts at %s', (_case, text, expected) => {
    expect(texts(chunkTextForAnalysis(text))).toEqual(expected);
  });

  test('gives each chunk the neighbouring 500 units as context', () => {
    const text = `${'a'.repeat(1000)}\n\n${'b'.repeat(1000)}\n\n${'c'.repeat(1000)}`;
    const chunks = chunkTextForAnalysis(text);
    expect(chunks.map(({ index, previousContext, nextContext }) => [index, previousContext, nextContext])).toEqual([
      [0, '', 'b'.repeat(500)],
      [1, `${'a'.repeat(498)}\n\n`, 'c'.repeat(500)],
      [2, `${'b'.repeat(498)}\n\n`, ''],
    ]);
  });
});
