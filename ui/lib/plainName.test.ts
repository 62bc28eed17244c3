import { expect, test } from 'vitest';

import { plainName, plainText } from './plainName';

test.each([
  ['Clara', 'Clara'],
  ['Clara\u202E arutan', 'Clara arutan'],
  ['a\u2066b\u2069\u200Fc\u061C', 'abc'],
  ['linha\r\nnova\u2028fim', 'linha nova fim'],
  ['\u0000nul\u001b[31m\u007f\u009b', 'nul[31m'],
  ['👩‍🎤 Ana', '👩‍🎤 Ana'],
  ['مرحبا Ana', 'مرحبا Ana'],
])('%j is shown as %j', (name, shown) => {
  expect(plainName(name)).toBe(shown);
});

// Names that would look blank, or like another name, with invisible characters.
test.each([
  ['a zero-width space', 'Cla\u200Bra', 'Clara'],
  ['zero-width joiners and non-joiners between letters', 'C\u200Dla\u200Cra', 'Clara'],
  ['a soft hyphen', 'Cla\u00ADra', 'Clara'],
  ['a word joiner and invisible operators', 'Cla\u2060r\u2062a\u2064', 'Clara'],
  ['a byte order mark and a Mongolian vowel separator', '\uFEFFCla\u180Era', 'Clara'],
  ['tag characters', 'Clara\u{E0041}\u{E0042}\u{E007F}', 'Clara'],
  ['Hangul fillers', '\u3164Cla\u115Fr\u1160a\uFFA0', 'Clara'],
  ['a combining grapheme joiner', 'Cla\u034Fra', 'Clara'],
  ['an interlinear annotation', '\uFFF9Clara\uFFFAx\uFFFB', 'Clarax'],
  ['only invisible characters', '\u200B\u00AD\u2060\u3164', '(sem nome)'],
  ['only spaces and breaks', ' \u3000\n\t ', '(sem nome)'],
  ['nothing', '', '(sem nome)'],
  ['an emoji sequence with joiners, a skin tone and a selector', '👩🏽‍💻 e 🏳️‍🌈', '👩🏽‍💻 e 🏳️‍🌈'],
  ['a joiner after an emoji but before a letter', '😀\u200Da', '😀a'],
  [
    'a subdivision flag with its tags',
    '🏴\u{E0067}\u{E0062}\u{E0073}\u{E0063}\u{E0074}\u{E007F} Escócia',
    '🏴\u{E0067}\u{E0062}\u{E0073}\u{E0063}\u{E0074}\u{E007F} Escócia',
  ],
  ['a keycap', '1\uFE0F\u20E3 Um', '1\uFE0F\u20E3 Um'],
])('%s: %j is shown as %j', (_, name, shown) => {
  expect(plainName(name)).toBe(shown);
});

test('a description left empty stays empty', () => {
  expect(plainText('\u200B\u2060')).toBe('');
});
