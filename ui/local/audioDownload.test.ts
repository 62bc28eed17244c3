import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';

import { buildBackendHttpUrl, createBackendClient } from '../lib/backendClient';
import { startLoopbackBackend, type LoopbackBackend } from '../testing/loopbackBackend';
import {
  buildBackendDownloadPath,
  downloadBackendAudio,
  OBJECT_URL_RELEASE_MS,
  type AudioFormat,
  type SaveFileHandle,
} from './audioDownload';

const AUDIO = new Uint8Array([82, 73, 70, 70, 1, 2, 3, 4, 0, 255]);

let backend: LoopbackBackend;
let clicks: { href: string; download: string; target: string; rel: string; attached: boolean }[];
let written: Uint8Array[];

beforeEach(async () => {
  backend = await startLoopbackBackend(() => ({ bytes: AUDIO, contentType: 'audio/wav' }));
  clicks = [];
  written = [];
  vi.spyOn(HTMLAnchorElement.prototype, 'click').mockImplementation(function (this: HTMLAnchorElement) {
    clicks.push({
      href: this.href,
      download: this.download,
      target: this.target,
      rel: this.rel,
      attached: this.isConnected,
    });
  });
  Object.defineProperty(window, 'isSecureContext', { value: true, configurable: true });
});

afterEach(async () => {
  delete window.showSaveFilePicker;
  vi.restoreAllMocks();
  vi.useRealTimers();
  await backend.close();
});

const picker = (outcome: 'file' | 'cancel' | 'broken') => {
  const calls: unknown[] = [];
  window.showSaveFilePicker = async (options) => {
    calls.push(options);
    if (outcome === 'cancel') throw new DOMException('cancelado', 'AbortError');
    if (outcome === 'broken') throw new DOMException('sem permissão', 'SecurityError');
    const handle: SaveFileHandle = {
      createWritable: async () => ({
        write: async (data) => void written.push(new Uint8Array(await (data as Blob).arrayBuffer())),
        close: async () => {},
      }),
    };
    return handle;
  };
  return calls;
};

const download = (format: AudioFormat, onError = vi.fn()) =>
  downloadBackendAudio({
    sourceUrl: `${backend.url}/outputs/temp_1.wav`,
    format,
    backendFetchWithLocalFallback: createBackendClient([]).fetchWithLocalFallback,
    buildBackendHttpUrl,
    onError,
  }).then(() => onError);

describe('audio download through the backend', () => {
  test.each([
    ['http://127.0.0.1:9/outputs/temp_1.wav', 'wav', '/download/wav?file=outputs%2Ftemp_1.wav'],
    ['http://127.0.0.1:9/outputs/temp_1.wav?v=2', 'mp3', '/download/mp3?file=outputs%2Ftemp_1.wav%3Fv%3D2'],
    ['/outputs/a b.wav', 'wav', '/download/wav?file=outputs%2Fa%20b.wav'],
  ] as const)('%s in %s is asked for as %s', (url, format, path) => {
    expect(buildBackendDownloadPath(url, format)).toBe(path);
  });

  test('the file chosen in the save dialog gets the backend’s bytes in the asked format', async () => {
    const calls = picker('file');
    const onError = await download('mp3');
    expect(calls).toEqual([
      {
        suggestedName: 'morvane_output.mp3',
        excludeAcceptAllOption: false,
        types: [{ description: 'Audio MP3', accept: { 'audio/mpeg': ['.mp3'] } }],
      },
    ]);
    expect(backend.requests.map((request) => `${request.path}?file=${request.query.file}`)).toEqual([
      '/download/mp3?file=outputs/temp_1.wav',
    ]);
    expect(written).toEqual([AUDIO]);
    expect(clicks).toEqual([]);
    expect(onError).not.toHaveBeenCalled();
  });

  test('a cancelled dialog asks the backend for nothing', async () => {
    picker('cancel');
    const onError = await download('wav');
    expect(backend.requests).toEqual([]);
    expect(clicks).toEqual([]);
    expect(onError).not.toHaveBeenCalled();
  });

  test.each(['no picker', 'a picker that fails', 'no secure context'])(
    'with %s the data goes through the webview’s download, released later',
    async (setting) => {
      vi.useFakeTimers({ toFake: ['setTimeout'] });
      const revoked = vi.spyOn(URL, 'revokeObjectURL');
      if (setting === 'a picker that fails') picker('broken');
      if (setting === 'no secure context') {
        picker('file');
        Object.defineProperty(window, 'isSecureContext', { value: false, configurable: true });
      }
      await download('wav');
      expect(clicks).toEqual([
        {
          href: expect.stringMatching(/^blob:/),
          download: 'morvane_output.wav',
          target: '_blank',
          rel: 'noopener',
          attached: true,
        },
      ]);
      expect(document.querySelectorAll('a')).toHaveLength(0);
      expect(written).toEqual([]);
      vi.advanceTimersByTime(OBJECT_URL_RELEASE_MS - 1);
      expect(revoked).not.toHaveBeenCalled();
      vi.advanceTimersByTime(1);
      expect(revoked).toHaveBeenCalledWith(clicks[0].href);
    },
  );

  test('an HTTP error, even with a file chosen, falls back to the direct link; only a link that cannot start is an error', async () => {
    backend.answer(() => ({ status: 404, body: { detail: 'Arquivo não encontrado.' } }));
    picker('file');
    const onError = await download('wav');
    expect(written).toEqual([]);
    expect(clicks).toEqual([
      {
        href: `${backend.url}/download/wav?file=outputs%2Ftemp_1.wav`,
        download: 'morvane_output.wav',
        target: '_blank',
        rel: 'noopener',
        attached: true,
      },
    ]);
    expect(onError).not.toHaveBeenCalled();

    vi.mocked(HTMLAnchorElement.prototype.click).mockImplementation(() => {
      throw new Error('bloqueado');
    });
    const failed = await download('mp3');
    expect(failed).toHaveBeenCalledExactlyOnceWith('Falha no download MP3: HTTP 404');
  });
});
