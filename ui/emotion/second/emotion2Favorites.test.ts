import { afterEach, describe, expect, test } from 'vitest';

import { EMOTION2_FAVORITES_KEY } from '../../lib/storageKeys';
import {
  favoriteKey,
  loadFavoriteVoices,
  restoreFavoriteVoices,
  saveFavoriteVoices,
  toggleFavoriteVoice,
  type FavoriteVoice,
} from './emotion2Favorites';

afterEach(() => localStorage.clear());

const kore: FavoriteVoice = { id: 'Kore', label: 'Kore' };
const own = (index: number): FavoriteVoice => ({ id: `voice_${index}`, label: `Minha ${index}`, projectIndex: 0 });

describe('restoreFavoriteVoices', () => {
  test.each<[string, unknown, unknown[]]>([
    ['not a list', { id: 'Kore', label: 'Kore' }, []],
    ['nothing stored', null, []],
    ['entries that are not records', ['Kore', 3, null, [kore]], []],
    [
      'an id that breaks the pattern',
      [
        { id: '1abc', label: 'x' },
        { id: '../etc', label: 'x' },
        { id: 7, label: 'x' },
      ],
      [],
    ],
    ['a label that is not text', [{ id: 'Kore' }, { id: 'Puck', label: 4 }], []],
    [
      'a project that is not an integer',
      [
        { id: 'voice_a', label: 'a', projectIndex: 1.5 },
        { id: 'voice_b', label: 'b', projectIndex: '1' },
        { id: 'voice_c', label: 'c', projectIndex: null },
      ],
      [],
    ],
    [
      'fields kept as stored',
      [{ id: 'voice_a', label: 'A', languageCode: 'pt-BR', projectIndex: 2, note: 'fica' }],
      [{ id: 'voice_a', label: 'A', languageCode: 'pt-BR', projectIndex: 2, note: 'fica' }],
    ],
    ['bad entries among good ones', [kore, { id: '' }, own(1)], [kore, own(1)]],
    [
      'the same voice twice keeps the first',
      [{ ...kore, label: 'nova' }, kore, own(1), { ...own(1), label: 'velha' }],
      [{ ...kore, label: 'nova' }, own(1)],
    ],
    [
      'one voice in two projects',
      [own(1), { ...own(1), projectIndex: 1 }, { ...own(1), projectIndex: undefined }],
      [own(1), { ...own(1), projectIndex: 1 }, { ...own(1), projectIndex: undefined }],
    ],
  ])('%s', (_, stored, expected) => {
    expect(restoreFavoriteVoices(stored)).toEqual(expected);
  });

  test('more than 100 keep the first 100, duplicates not counted', () => {
    const stored = [own(0), own(0), ...Array.from({ length: 120 }, (_, index) => own(index))];
    const restored = restoreFavoriteVoices(stored);
    expect(restored).toHaveLength(100);
    expect(restored[99]).toEqual(own(99));
  });
});

describe('toggleFavoriteVoice', () => {
  test.each<[string, FavoriteVoice[], FavoriteVoice, FavoriteVoice[]]>([
    ['adds first', [own(1)], kore, [kore, own(1)]],
    ['removes the same voice and project', [own(1), kore], { ...kore, label: 'outro rótulo' }, [own(1)]],
    [
      'another project is another favourite',
      [own(1)],
      { ...own(1), projectIndex: 1 },
      [{ ...own(1), projectIndex: 1 }, own(1)],
    ],
  ])('%s', (_, list, favorite, expected) => {
    expect(toggleFavoriteVoice(list, favorite)).toEqual(expected);
  });

  test('a full list drops its oldest', () => {
    const full = Array.from({ length: 100 }, (_, index) => own(index));
    const next = toggleFavoriteVoice(full, kore);
    expect(next).toHaveLength(100);
    expect(next[0]).toBe(kore);
    expect(next.at(-1)).toEqual(own(98));
  });

  test.each([
    [kore, 'Kore:public'],
    [own(3), 'voice_3:0'],
    [{ id: 'voicekey_z', label: 'z', projectIndex: 4 }, 'voicekey_z:4'],
  ])('the identity of %o is %s', (favorite, key) => expect(favoriteKey(favorite)).toBe(key));
});

describe('favourites in local storage', () => {
  test.each([
    ['text that is not JSON', '[{'],
    ['a record', '{"id":"Kore"}'],
  ])('%s reads as none', (_, text) => {
    localStorage.setItem(EMOTION2_FAVORITES_KEY, text);
    expect(loadFavoriteVoices()).toEqual([]);
  });

  test('saved favourites read back in order', () => {
    saveFavoriteVoices([own(2), kore]);
    expect(loadFavoriteVoices()).toEqual([own(2), kore]);
  });
});
