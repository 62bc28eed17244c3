import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';

import {
  isRuntimeDownloadRunning,
  publishBackendCodeVersion,
  publishStartupStatus,
  readStoredRuntimeDownloadProgress,
  readStoredStartupStatus,
  startupErrorText,
  startupStatus,
} from './backendStartup';

beforeEach(() => localStorage.clear());
afterEach(() => vi.restoreAllMocks());

describe('stored start-up records', () => {
  test.each([
    { text: null, expected: null },
    { text: 'não é JSON', expected: null },
    { text: '[]', expected: null },
    { text: '"ready"', expected: null },
    { text: '{"status":"loading"}', expected: null },
    {
      text: '{"status":"ready","message":"Carregando vozes..."}',
      expected: { status: 'ready', message: 'Carregando vozes...' },
    },
    { text: '{"status":"failed"}', expected: { status: 'failed' } },
  ])('status $text', ({ text, expected }) => {
    if (text !== null) localStorage.setItem('morvane_backend_startup_status', text);
    expect(readStoredStartupStatus()).toEqual(expected);
  });

  test.each([
    { text: null, expected: null },
    { text: '{oops', expected: null },
    { text: 'null', expected: null },
    { text: '{"status":"completed","downloaded_bytes":5}', expected: null },
    { text: '{"status":"Completed"}', expected: { status: 'Completed' } },
    { text: '{"status":"downloading","downloaded_bytes":5}', expected: { status: 'downloading', downloaded_bytes: 5 } },
  ])('download progress $text', ({ text, expected }) => {
    if (text !== null) localStorage.setItem('morvane_backend_runtime_download_progress', text);
    expect(readStoredRuntimeDownloadProgress()).toEqual(expected);
  });

  test.each([
    [null, false],
    [{ status: 'downloading' }, true],
    [{ status: 'RETRYING' }, true],
    [{ status: 'COMPLETED' }, false],
    [{ status: 'error' }, false],
    [{ status: 'whatever' }, true],
  ])('%o is a running download: %s', (progress, expected) => {
    expect(isRuntimeDownloadRunning(progress as never)).toBe(expected);
  });
});

describe('publishing', () => {
  test('the status is stored and announced, even when storage refuses it', () => {
    const seen: unknown[] = [];
    window.addEventListener('morvane_backend_startup_status_changed', (event) =>
      seen.push((event as CustomEvent).detail),
    );
    vi.setSystemTime(new Date('2026-03-04T05:06:07.890Z'));
    publishStartupStatus(startupStatus('failed'));
    expect(JSON.parse(localStorage.getItem('morvane_backend_startup_status')!)).toEqual({
      status: 'failed',
      message: 'Nao foi possivel iniciar o backend local.',
      updated_at: '2026-03-04T05:06:07.890Z',
    });
    vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new DOMException('full', 'QuotaExceededError');
    });
    publishStartupStatus(startupStatus('starting'));
    expect(seen).toEqual([
      expect.objectContaining({ status: 'failed' }),
      expect.objectContaining({ status: 'starting', message: 'Iniciando Morvane...' }),
    ]);
    vi.useRealTimers();
  });

  test.each([
    [' 2.4.1 ', '2.4.1'],
    ['', null],
    ['   ', null],
    [null, null],
  ])('code version %o is stored and announced as %o', (version, expected) => {
    localStorage.setItem('morvane_backend_code_version', 'old');
    const seen: unknown[] = [];
    const listener = (event: Event) => seen.push((event as CustomEvent).detail);
    window.addEventListener('morvane_backend_code_version_changed', listener);
    publishBackendCodeVersion(version);
    window.removeEventListener('morvane_backend_code_version_changed', listener);
    expect(localStorage.getItem('morvane_backend_code_version')).toBe(expected);
    expect(seen).toEqual([expected]);
  });

  test.each([
    [new Error('Falha ao iniciar'), 'Falha ao iniciar'],
    ['Timeout aguardando evento backend-ready no stdout.', 'Timeout aguardando evento backend-ready no stdout.'],
    [{ message: 'objeto' }, 'Falha desconhecida ao iniciar backend local.'],
    [undefined, 'Falha desconhecida ao iniciar backend local.'],
  ])('the rejection %o reads as %o', (reason, expected) => {
    expect(startupErrorText(reason)).toBe(expected);
  });
});
