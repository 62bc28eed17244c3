import { expect, test } from 'vitest';

import { plainName } from './plainName';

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
