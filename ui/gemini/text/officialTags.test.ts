import { describe, expect, test } from 'vitest';

import {
  countOfficialTags,
  insertAngleTag,
  officialTagCategories,
  officialTags,
  splitAngleTaggedText,
} from './officialTags';

const tag = (text: string) => ({ text, isTag: true });
const plain = (text: string) => ({ text, isTag: false });

describe('officialTags', () => {
  test('40 distinct names in three categories, listed in category order', () => {
    expect(officialTags).toHaveLength(40);
    expect(new Set(officialTags.map((each) => each.name)).size).toBe(40);
    expect(
      officialTagCategories.map((category) => officialTags.filter((each) => each.category === category).length),
    ).toEqual([12, 23, 5]);
    expect([...new Set(officialTags.map((each) => each.category))]).toEqual([...officialTagCategories]);
    expect(officialTags.every((each) => each.description !== '')).toBe(true);
  });
});

describe('splitAngleTaggedText and countOfficialTags', () => {
  test.each([
    ['', []],
    ['Oi <Sigh> tudo', [plain('Oi '), tag('<Sigh>'), plain(' tudo')]],
    ['<short pause>fim<SHORT PAUSE>', [tag('<short pause>'), plain('fim'), tag('<SHORT PAUSE>')]],
    ['<throat-clearing> e <heavy breath>', [tag('<throat-clearing>'), plain(' e '), tag('<heavy breath>')]],
    ['<sighs><sigh>', [tag('<sighs>'), tag('<sigh>')]],
    ['<sarcastic> não conta', [plain('<sarcastic> não conta')]],
    ['[sigh] nem <medium pause>', [plain('[sigh] nem <medium pause>')]],
    ['< sigh> <short  pause> <sigh >', [plain('< sigh> <short  pause> <sigh >')]],
    ['<<laugh>>', [plain('<'), tag('<laugh>'), plain('>')]],
  ])('%j', (text, parts) => {
    expect(splitAngleTaggedText(text)).toEqual(parts);
    expect(
      splitAngleTaggedText(text)
        .map((part) => part.text)
        .join(''),
    ).toBe(text);
    expect(countOfficialTags(text)).toBe(parts.filter((part) => part.isTag).length);
  });
});

describe('insertAngleTag', () => {
  test.each([
    ['between two letters', 'ab', 1, 1, 'a <sigh> b', 9],
    ['into an empty text', '', 0, 0, '<sigh>', 6],
    ['over a selection', 'um dois três', 3, 7, 'um <sigh> três', 9],
    ['after a space', 'um ', 3, 3, 'um <sigh>', 9],
    ['before a line break', 'um\nfim', 2, 2, 'um <sigh>\nfim', 9],
    ['at the start', 'fim', 0, 0, '<sigh> fim', 7],
    ['at the end', 'fim', 3, 3, 'fim <sigh>', 10],
    ['with a selection out of range', 'ab', -4, 99, '<sigh>', 6],
    ['with the ends reversed', 'abc', 2, 1, 'ab <sigh> c', 10],
  ])('%s', (_, value, start, end, expected, caret) => {
    expect(insertAngleTag(value, start, end, 'sigh')).toEqual({
      value: expected,
      selectionStart: caret,
      selectionEnd: caret,
    });
  });

  test('a name with a space goes in whole', () => {
    expect(insertAngleTag('Eu voltei... finalmente!', 12, 12, 'short pause').value).toBe(
      'Eu voltei... <short pause> finalmente!',
    );
  });
});
