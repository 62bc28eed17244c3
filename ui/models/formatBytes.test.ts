import { expect, test } from 'vitest';

import { formatBytes } from './formatBytes';

test.each([
  [0, '0 B'],
  [1023, '1023 B'],
  [1024, '1.0 KB'],
  [1536, '1.5 KB'],
  [1024 * 1024 - 1, '1024.0 KB'],
  [5 * 1024 * 1024, '5.0 MB'],
  [1_073_741_824, '1.00 GB'],
  [1.5 * 1_073_741_824, '1.50 GB'],
  [undefined, '0 B'],
  [null, '0 B'],
  [-20, '0 B'],
  [Number.NaN, '0 B'],
  [Number.POSITIVE_INFINITY, '0 B'],
])('%o bytes show as %s', (bytes, text) => {
  expect(formatBytes(bytes)).toBe(text);
});
