import { beforeEach, describe, expect, test } from 'vitest';

import { buildBackendHttpUrl, isAbortError, resolveBackendBaseUrl, toBackendRelativePath } from './backendClient';

beforeEach(() => {
  localStorage.clear();
  delete window.__MORVANE_BACKEND_URL__;
  delete window.__MORVANE_BACKEND_PORT__;
});

describe('resolveBackendBaseUrl', () => {
  test.each([
    {
      name: 'URL global without its trailing slashes',
      urlGlobal: 'http://127.0.0.1:5001//',
      expected: 'http://127.0.0.1:5001',
    },
    { name: 'URL global trimmed', urlGlobal: '  http://127.0.0.1:5001  ', expected: 'http://127.0.0.1:5001' },
    {
      name: 'blank URL global gives way to the port global',
      urlGlobal: '   ',
      portGlobal: 65535,
      expected: 'http://127.0.0.1:65535',
    },
    {
      name: 'URL global that is not a text is skipped',
      urlGlobal: 42,
      portGlobal: '5002',
      expected: 'http://127.0.0.1:5002',
    },
    { name: 'port global as digits', portGlobal: '5003', expected: 'http://127.0.0.1:5003' },
    { name: 'port global zero is skipped', portGlobal: 0, storedPort: '5004', expected: 'http://127.0.0.1:5004' },
    { name: 'port global 65536 is skipped', portGlobal: 65536, expected: 'http://localhost:8000' },
    { name: 'fractional port global is skipped', portGlobal: 80.5, expected: 'http://localhost:8000' },
    { name: 'empty text port is skipped', portGlobal: '', expected: 'http://localhost:8000' },
    { name: 'hexadecimal text port is skipped', portGlobal: '0x50', expected: 'http://localhost:8000' },
    {
      name: 'stored base URL',
      storedUrl: 'http://localhost:5005/',
      storedPort: '5006',
      expected: 'http://localhost:5005',
    },
    {
      name: 'blank stored base URL gives way to the stored port',
      storedUrl: '  ',
      storedPort: '5006',
      expected: 'http://127.0.0.1:5006',
    },
    { name: 'stored port of zero', storedPort: '0', expected: 'http://localhost:8000' },
    { name: 'nothing at all', expected: 'http://localhost:8000' },
  ])('$name', ({ urlGlobal, portGlobal, storedUrl, storedPort, expected }) => {
    if (urlGlobal !== undefined) window.__MORVANE_BACKEND_URL__ = urlGlobal;
    if (portGlobal !== undefined) window.__MORVANE_BACKEND_PORT__ = portGlobal;
    if (storedUrl !== undefined) localStorage.setItem('morvane_backend_base_url', storedUrl);
    if (storedPort !== undefined) localStorage.setItem('morvane_backend_port', storedPort);
    expect(resolveBackendBaseUrl()).toBe(expected);
  });

  test('is resolved afresh for every request', () => {
    window.__MORVANE_BACKEND_PORT__ = 5010;
    expect(buildBackendHttpUrl('/health')).toBe('http://127.0.0.1:5010/health');
    window.__MORVANE_BACKEND_PORT__ = 5011;
    expect(buildBackendHttpUrl('/health')).toBe('http://127.0.0.1:5011/health');
  });
});

describe('buildBackendHttpUrl', () => {
  test.each([
    ['health', 'http://localhost:8000/health'],
    ['/health', 'http://localhost:8000/health'],
    ['', 'http://localhost:8000/'],
    ['HTTPS://Example.test/x', 'HTTPS://Example.test/x'],
    ['http://127.0.0.1:9/outputs/a.wav', 'http://127.0.0.1:9/outputs/a.wav'],
  ])('%s → %s', (path, expected) => {
    expect(buildBackendHttpUrl(path)).toBe(expected);
  });
});

describe('toBackendRelativePath', () => {
  test.each([
    ['http://127.0.0.1:5000/outputs/a.wav?x=1#frag', 'outputs/a.wav?x=1'],
    ['/outputs/a.wav', 'outputs/a.wav'],
    ['///outputs/b.wav', 'outputs/b.wav'],
    ['outputs/c.wav', 'outputs/c.wav'],
    ['', ''],
  ])('%s → %s', (address, expected) => {
    expect(toBackendRelativePath(address)).toBe(expected);
  });
});

describe('isAbortError', () => {
  test.each([
    [new DOMException('stop', 'AbortError'), true],
    [Object.assign(new Error('stop'), { name: 'AbortError' }), true],
    [{ name: 'AbortError' }, true],
    [new TypeError('Failed to fetch'), false],
    ['AbortError', false],
    [null, false],
  ])('%o → %s', (error, expected) => {
    expect(isAbortError(error)).toBe(expected);
  });
});
