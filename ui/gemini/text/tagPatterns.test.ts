import { describe, expect, test } from 'vitest';

import { anyOf, countMatches, splitByTags } from './tagPatterns';

const tag = (text: string) => ({ text, isTag: true });
const plain = (text: string) => ({ text, isTag: false });

describe('a pattern of tag names', () => {
  const names = () => new RegExp(`<${anyOf(['a.b', 'c+', '(x)', 'short pause'])}>`, 'gi');

  test.each([
    ['<a.b> <axb>', [tag('<a.b>'), plain(' <axb>')]],
    ['<c+><cc><(x)>', [tag('<c+>'), plain('<cc>'), tag('<(x)>')]],
    ['<x> <SHORT PAUSE>', [plain('<x> '), tag('<SHORT PAUSE>')]],
    ['', []],
  ])('finds the names in %j as written, metacharacters and all', (text, parts) => {
    expect(splitByTags(text, names())).toEqual(parts);
    expect(countMatches(text, names())).toBe(parts.filter((part) => part.isTag).length);
  });

  test('counts from the start of the text whatever an earlier search left in the pattern', () => {
    const pattern = names();
    pattern.exec('<a.b> <c+>');
    expect([countMatches('<a.b> <c+>', pattern), countMatches('<a.b> <c+>', pattern)]).toEqual([2, 2]);
  });
});
