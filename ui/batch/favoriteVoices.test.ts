import { describe, expect, test } from 'vitest';

import { restoreFavoriteVoices, toggledFavorite } from './favoriteVoices';

describe('restoreFavoriteVoices', () => {
  test.each([
    { stored: null, restored: [] },
    { stored: undefined, restored: [] },
    { stored: 'Puck', restored: [] },
    { stored: { 0: 'Puck' }, restored: [] },
    { stored: [], restored: [] },
    { stored: ['Puck', 'Kore'], restored: ['Puck', 'Kore'] },
    // a repeated name would need two clicks to go
    { stored: ['Puck', 'Kore', 'Puck'], restored: ['Puck', 'Kore'] },
    { stored: ['Puck', 7, null, '', { name: 'Kore' }, 'Kore'], restored: ['Puck', 'Kore'] },
    // not compared with the catalogue
    { stored: ['VozAntiga'], restored: ['VozAntiga'] },
  ])('$stored → $restored', ({ stored, restored }) => {
    expect(restoreFavoriteVoices(stored)).toEqual(restored);
  });
});

test('a toggle adds a name at the end or takes it out', () => {
  expect(toggledFavorite([], 'Puck')).toEqual(['Puck']);
  expect(toggledFavorite(['Puck'], 'Kore')).toEqual(['Puck', 'Kore']);
  expect(toggledFavorite(['Puck', 'Kore'], 'Puck')).toEqual(['Kore']);
});
