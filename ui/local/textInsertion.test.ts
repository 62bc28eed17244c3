import { describe, expect, test, vi } from 'vitest';

import { EXPRESSION_TAGS } from './expressionTags';
import { pasteClipboardText, type PasteSteps } from './pasteChain';
import { characterCountText, insertIntoText } from './textInsertion';

describe('insertion at the caret', () => {
  test.each([
    ['the middle three letters selected', 'abcde', { start: 1, end: 4 }, 'a[sigh]e', 7],
    ['position 0 of an empty box', '', { start: 0, end: 0 }, '[sigh]', 6],
    ['a caret inside the text', 'Olá mundo', { start: 4, end: 4 }, 'Olá [sigh]mundo', 10],
    ['a caret at the end', 'Olá', { start: 3, end: 3 }, 'Olá[sigh]', 9],
    ['no selection known', 'Olá', { start: null, end: undefined }, 'Olá[sigh]', 9],
    ['only the end unknown', 'Olá mundo', { start: 4, end: null }, 'Olá [sigh]', 10],
    ['a selection of everything', 'tudo', { start: 0, end: 4 }, '[sigh]', 6],
  ])('%s', (_, text, selection, expected, caret) => {
    expect(insertIntoText(text, '[sigh]', selection)).toEqual({ text: expected, caret });
  });

  test.each([
    ['an empty text', '', '[laughter]'],
    ['a text without a final line break', 'Olá', 'Olá\n[laughter]'],
    ['a text with one', 'Olá\n', 'Olá\n[laughter]'],
  ])('without a text box, %s gets the insertion on a line of its own', (_, text, expected) => {
    expect(insertIntoText(text, '[laughter]', null).text).toBe(expected);
  });

  test('every tag is a bracketed word and goes in with no blanks around it', () => {
    expect(EXPRESSION_TAGS).toHaveLength(13);
    for (const { tag } of EXPRESSION_TAGS) {
      expect(tag).toMatch(/^\[[a-z-]+\]$/);
      expect(insertIntoText('ab', tag, { start: 1, end: 1 }).text).toBe(`a${tag}b`);
    }
  });

  test.each([
    ['', '0 caracteres'],
    ['a', '1 caracteres'],
    ['x'.repeat(1234), '1.234 caracteres'],
    ['😀', '2 caracteres'],
    ['x'.repeat(100_000), '100.000 caracteres'],
  ])('the count of %#', (text, count) => {
    expect(characterCountText(text)).toBe(count);
  });
});

describe('the paste chain', () => {
  function steps(host: () => Promise<unknown>, pasted: boolean | 'throws', web: () => Promise<unknown>) {
    const calls: string[] = [];
    const chain: PasteSteps = {
      readHostClipboard: () => (calls.push('host'), host()),
      pasteIntoBox: () => {
        calls.push('webview');
        if (pasted === 'throws') throw new Error('refused');
        return pasted;
      },
      readWebClipboard: () => (calls.push('clipboard'), web()),
    };
    return { calls, chain };
  }
  const gives = (value: unknown) => () => Promise.resolve(value);
  const fails = () => Promise.reject(new Error('no'));

  test.each([
    ['the host has a text', gives('do host'), false, gives('da web'), 'host', ['host'], ['do host']],
    ['the host has an empty text', gives(''), true, gives('da web'), 'webview', ['host', 'webview'], []],
    ['outside the host, the webview pastes', fails, true, gives('da web'), 'webview', ['host', 'webview'], []],
    [
      'the host answers no text',
      gives(null),
      false,
      gives('da web'),
      'clipboard',
      ['host', 'webview', 'clipboard'],
      ['da web'],
    ],
    [
      'the paste command is refused',
      fails,
      'throws',
      gives('da web'),
      'clipboard',
      ['host', 'webview', 'clipboard'],
      ['da web'],
    ],
    ['everything fails', fails, false, fails, 'blocked', ['host', 'webview', 'clipboard'], []],
    ['the clipboard is empty everywhere', gives(''), false, gives(''), 'blocked', ['host', 'webview', 'clipboard'], []],
  ] as const)('%s', async (_, host, pasted, web, outcome, order, inserted) => {
    const { calls, chain } = steps(host, pasted, web);
    const insert = vi.fn();
    await expect(pasteClipboardText(chain, insert)).resolves.toBe(outcome);
    expect(calls).toEqual(order);
    expect(insert.mock.calls.map(([text]) => text)).toEqual(inserted);
  });
});
