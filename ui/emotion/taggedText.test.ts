import { describe, expect, test } from 'vitest';

import { countBracketedRuns, splitTaggedText } from './taggedText';

const tag = (text: string) => ({ text, isTag: true });
const plain = (text: string) => ({ text, isTag: false });

describe('splitTaggedText', () => {
  test.each([
    ['', []],
    ['sem tags', [plain('sem tags')]],
    ['[laughs] Oi', [tag('[laughs]'), plain(' Oi')]],
    ['Oi [x] e [sighs]', [plain('Oi '), tag('[x]'), plain(' e '), tag('[sighs]')]],
    ['vazio [] aqui', [plain('vazio [] aqui')]],
    ['a [quebra\nde linha] b', [plain('a [quebra\nde linha] b')]],
    ['[a]\r\n[b', [tag('[a]'), plain('\r\n[b')]],
    ['[[dobrado]]', [tag('[[dobrado]'), plain(']')]],
    ['Ri [laughs] e depois [um\ncorte] fim', [plain('Ri '), tag('[laughs]'), plain(' e depois [um\ncorte] fim')]],
  ])('%j', (text, parts) => {
    expect(splitTaggedText(text)).toEqual(parts);
    expect(
      splitTaggedText(text)
        .map((part) => part.text)
        .join(''),
    ).toBe(text);
    expect(countBracketedRuns(text)).toBe(parts.filter((part) => part.isTag).length);
  });
});
