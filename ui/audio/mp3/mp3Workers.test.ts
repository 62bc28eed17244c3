// @vitest-environment node
import { expect, test } from 'vitest';

import { mp3WorkerCount } from './mp3Workers';

const HOUR = 3600;

// Seconds of audio and the machine's cores: how many workers encode it (0:
// the page alone).
test.each([
  // nothing, a fraction of a frame, a minute and three: the page alone, on any machine
  [0, 8, 0],
  [0.01, 8, 0],
  [60, 2, 0],
  [60, 8, 0],
  [180, 4, 0],
  [180, 16, 0],
  [599, 8, 0],
  [Number.NaN, 8, 0],
  // from ten minutes on, no more than one a share of two minutes
  [600, 2, 1],
  [600, 4, 3],
  [600, 8, 5],
  [839, 8, 6],
  [840, 8, 7],
  // the hour and more: one a core but one, at most eight
  [HOUR, 1, 1],
  [HOUR, 2, 1],
  [HOUR, 4, 3],
  [HOUR, 6, 5],
  [HOUR, 8, 7],
  [HOUR, 16, 8],
  [8 * HOUR, 8, 7],
  // a machine that gives no core count counts as one core
  [HOUR, 0, 1],
  [HOUR, Number.NaN, 1],
])('%f s on %i cores: %i workers', (seconds, cores, workers) => {
  expect(mp3WorkerCount(seconds, cores)).toBe(workers);
});
