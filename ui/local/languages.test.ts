import { describe, expect, test } from 'vitest';

import {
  builtInLanguages,
  capitalizeWords,
  defaultLanguageForBrowser,
  formatLanguageLabel,
  isLanguageVariant,
  mergeBackendLanguages,
  resolveLanguageValue,
  searchLanguageOptions,
  sortLanguageOptions,
  type LanguageOption,
} from './languages';

const values = (options: readonly LanguageOption[]) => options.map((option) => option.value);
const option = (value: string, label = value): LanguageOption => ({ value, name: value, label });

describe('the built-in list', () => {
  test('starts with the automatic entry and holds the 111 languages, common ones first', () => {
    expect(builtInLanguages).toHaveLength(112);
    expect(builtInLanguages[0]).toEqual({ value: '', label: 'Auto (nenhum)' });
    expect(values(builtInLanguages.slice(1, 4))).toEqual(['portuguese', 'english', 'spanish']);
    expect(builtInLanguages.at(-1)?.value).toBe('sanskrit');
  });

  test.each([
    ['portuguese', 'Português (pt)'],
    ['kannada', 'Canarês (kn)'],
    ['german', 'Alemão (de)'],
    // no label of its own: the platform's Portuguese name, capitalised
    ['sanskrit', 'Sânscrito (sa)'],
  ])('%s is labelled %s', (value, label) => {
    expect(builtInLanguages.find((entry) => entry.value === value)?.label).toBe(label);
  });
});

describe('formatLanguageLabel', () => {
  test.each([
    [{ name: 'Kannada', code: ' kn ' }, 'Canarês (kn)'],
    [{ name: '', value: 'maltese' }, 'Maltês'],
    [{ name: 'klingon', code: 'tlh' }, 'Klingon (tlh)'],
    [{ name: 'some tongue' }, 'Some Tongue'],
    [{ name: '', value: '', label: 'Quenya (qya) (beta)' }, 'Quenya'],
    [{ name: 'chinese (cantonese)', code: 'yue' }, 'Cantonês (yue)'],
  ])('%o gives %s', (source, label) => {
    expect(formatLanguageLabel(source)).toBe(label);
  });

  test('capitalizeWords joins the pieces with single blanks', () => {
    expect(capitalizeWords('  árabe   do egito ')).toBe('Árabe Do Egito');
  });
});

describe('mergeBackendLanguages', () => {
  test('the automatic entry reads in English after a merge; its value stays empty', () => {
    const merged = mergeBackendLanguages({ languages: [] });
    expect(merged[0]).toEqual({ value: '', label: 'Auto (none)' });
    expect(merged).toHaveLength(112);
  });

  test('a backend entry replaces the built-in one with the same normalised value', () => {
    const merged = mergeBackendLanguages({ languages: [{ value: 'Portuguese', name: 'Portuguese', code: 'pt-BR' }] });
    expect(merged).toHaveLength(112);
    expect(merged[1]).toEqual({ value: 'Portuguese', name: 'Portuguese', code: 'pt-BR', label: 'Português (pt-BR)' });
  });

  test('value falls back to name only when absent or null; blank values are skipped', () => {
    const merged = mergeBackendLanguages({
      languages: [
        { name: 'bashkir', code: 'ba' },
        { value: null, name: 'guarani' },
        { value: '', name: 'yiddish' },
        { value: '   ' },
        { value: 7 },
        'haitian',
        null,
      ],
    });
    const extra = merged.slice(112);
    expect(extra.map(({ value, label }) => [value, label])).toEqual([
      ['7', '7'],
      ['bashkir', 'Bashkir (ba)'],
      ['guarani', 'Guarani'],
    ]);
  });

  test('entries beyond the built-in names sort after all 111, variants last', () => {
    const merged = mergeBackendLanguages({
      languages: [
        { value: 'chinese (cantonese)', code: 'yue' },
        { value: 'nigerian fulfulde', code: 'fuv' },
        { value: 'zulu', code: 'zu' },
        { value: 'yiddish', code: 'yi' },
        { value: 'bashkir', code: 'ba' },
      ],
    });
    expect(values(merged.slice(112))).toEqual(['bashkir', 'yiddish', 'chinese (cantonese)', 'nigerian fulfulde']);
    expect(merged.findIndex((entry) => entry.value === 'zulu')).toBe(56);
  });

  test.each([
    ['a body that is not an object', 'oops'],
    ['a list that is not a list', { languages: { portuguese: 'pt' } }],
    ['nothing', null],
  ])('%s merges nothing', (_, body) => {
    expect(values(mergeBackendLanguages(body))).toEqual(values(builtInLanguages));
  });
});

describe('sortLanguageOptions', () => {
  test('priority, then built-in rank, then variants last, then label; stable otherwise', () => {
    const sorted = sortLanguageOptions([
      option('zz (beta)', 'Zz'),
      option('welsh'),
      option('beta', 'Beta'),
      option('english'),
      option('alpha', 'Alpha'),
      option('portuguese'),
    ]);
    expect(values(sorted)).toEqual(['portuguese', 'english', 'welsh', 'alpha', 'beta', 'zz (beta)']);
  });

  test.each([
    ['chinese (cantonese)', true],
    ['egyptian arabic', true],
    ['arabic', false],
    ['central kurdish', false],
  ])('%s is a variant: %s', (value, variant) => {
    expect(isLanguageVariant(option(value))).toBe(variant);
  });
});

describe('searchLanguageOptions', () => {
  const options = builtInLanguages.slice(1);

  test.each([
    ['', 24],
    ['   ', 24],
  ])('an empty query %o shows the first %i', (query, count) => {
    expect(searchLanguageOptions(options, query)).toHaveLength(count);
  });

  test.each([
    ['portugues', ['portuguese']],
    ['PORTUGUÊS', ['portuguese']],
    ['kn', ['kannada']],
    ['canar', ['kannada']],
    ['arabic', ['standard arabic', 'egyptian arabic', 'moroccan arabic', 'levantine arabic', 'gulf arabic']],
    ['nada disso', []],
  ])('%o finds %o', (query, found) => {
    expect(values(searchLanguageOptions(options, query))).toEqual(found);
  });
});

describe('browser language and resolution', () => {
  test.each([
    ['pt-BR', 'portuguese'],
    ['EN-us', 'english'],
    ['zh-Hant-TW', 'chinese'],
    ['ko', 'korean'],
    ['sv-SE', 'portuguese'],
    ['', 'portuguese'],
  ])('the browser language %o gives %s', (tag, language) => {
    expect(defaultLanguageForBrowser(tag)).toBe(language);
  });

  const merged = mergeBackendLanguages({
    languages: [{ value: 'chinese (cantonese)', name: 'chinese (cantonese)', code: 'yue' }],
  });

  test.each([
    ['PT', 'sv', 'portuguese'],
    [' Kannada ', 'pt', 'kannada'],
    ['', 'fr', ''],
    ['YUE', 'pt', 'cantonese'],
    ['Chinese (Cantonese)', 'pt', 'chinese (cantonese)'],
    ['klingon', 'fr-CA', 'french'],
  ])('%o with the browser in %s resolves to %o', (current, browser, resolved) => {
    expect(resolveLanguageValue(current, merged, browser)).toBe(resolved);
  });

  test('a value that matches nothing stays when the browser language is not in the list either', () => {
    expect(resolveLanguageValue('klingon', [option('welsh')], 'de')).toBe('klingon');
  });
});
