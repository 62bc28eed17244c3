import { describe, expect, test } from 'vitest';

import { cn } from './cn';

describe('cn', () => {
  test.each([
    { values: ['px-5 py-3', 'px-4'], expected: 'py-3 px-4' },
    { values: ['a', false, null, undefined, '', 0, 'b'], expected: 'a b' },
    { values: [['a', ['b', { c: true, d: false, e: 0, f: null }]]], expected: 'a b c' },
    { values: ['text-sm', 'text-lg'], expected: 'text-lg' },
    { values: ['bg-surface', 'bg-(--color-primary)'], expected: 'bg-(--color-primary)' },
    { values: ['rounded-[0.75rem]', 'rounded-[24px]'], expected: 'rounded-[24px]' },
    { values: ['hover:bg-surface', 'bg-primary'], expected: 'hover:bg-surface bg-primary' },
    { values: [], expected: '' },
  ])('$values → "$expected"', ({ values, expected }) => {
    expect(cn(...values)).toBe(expected);
  });
});
