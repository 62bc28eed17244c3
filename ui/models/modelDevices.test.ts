import { describe, expect, test } from 'vitest';

import { describeModelDevice, labelProfileIds } from './modelDevices';

describe('describeModelDevice', () => {
  test.each([
    ['', ''],
    ['cuda:0', 'carregado'],
    ['  CUDA0 ', 'carregado'],
    ['CPU', 'carregado'],
    ['modelo f16_native em vulkan', 'Alta qualidade'],
    ['q8_native', 'Leve'],
    ['q8_native+f16_native', 'Alta qualidade'],
    ['Vulkan0', 'Vulkan0'],
    ['   ', '   '],
  ])('%o is shown as %o', (device, label) => {
    expect(describeModelDevice(device)).toBe(label);
  });
});

describe('labelProfileIds', () => {
  test('replaces ids as values and keys at any depth, and nothing else', () => {
    const checks = {
      q8_native: { state: 'installed', fallback: 'f16_native' },
      order: ['f16_native', ['q8_native', 3]],
      note: 'q8_native instalado',
      ok: true,
      none: null,
    };
    expect(labelProfileIds(checks)).toEqual({
      Leve: { state: 'installed', fallback: 'Alta qualidade' },
      order: ['Alta qualidade', ['Leve', 3]],
      note: 'q8_native instalado',
      ok: true,
      none: null,
    });
  });

  test.each([[7], [null], [false], ['F16_NATIVE']])('%o is returned unchanged', (value) => {
    expect(labelProfileIds(value)).toBe(value);
  });
});
