import { expect, test } from 'vitest';

import { formatPlaybackTime } from './playbackTime';

test.each([
  [undefined, '--:--'],
  [Number.NaN, '--:--'],
  [Number.POSITIVE_INFINITY, '--:--'],
  [-3, '0:00'],
  [0, '0:00'],
  [59.99, '0:59'],
  [65, '1:05'],
  [75.9, '1:15'],
  [3_599.99, '59:59'],
  [3_661, '1:01:01'],
  [3_725.4, '1:02:05'],
])('%s s shows %s', (seconds, shown) => {
  expect(formatPlaybackTime(seconds)).toBe(shown);
});
