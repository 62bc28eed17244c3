import { afterEach, describe, expect, test, vi } from 'vitest';

import type { DesktopBridge } from './shell/desktopBridge';
import { insertTextAtCursor, readClipboardText } from './pasteText';

function installBridge(answer: () => Promise<unknown>) {
  const bridge: DesktopBridge = {
    invoke: (command) =>
      command === 'read_clipboard_text' ? answer() : Promise.reject(`Command ${command} not found`),
    registerCallback: () => 0,
    unregisterCallback: () => {},
    deliver: () => {},
  };
  window.__MORVANE_BRIDGE__ = bridge;
}

function browserClipboard(readText: (() => Promise<string>) | undefined) {
  Object.defineProperty(navigator, 'clipboard', { value: readText ? { readText } : undefined, configurable: true });
}

afterEach(() => {
  delete window.__MORVANE_BRIDGE__;
  browserClipboard(undefined);
});

describe('reading the clipboard', () => {
  test.each<{ case: string; host?: () => Promise<unknown>; browser?: () => Promise<string>; expected: string | null }>([
    {
      case: 'the host’s text, even empty, before the browser’s',
      host: async () => '',
      browser: async () => 'navegador',
      expected: '',
    },
    {
      case: 'the browser’s when the host refuses',
      host: () => Promise.reject('Falha ao ler a area de transferencia'),
      browser: async () => 'navegador',
      expected: 'navegador',
    },
    { case: 'the browser’s outside the host', browser: async () => 'fora', expected: 'fora' },
    {
      case: 'the browser’s when the host answers no text',
      host: async () => null,
      browser: async () => 'b',
      expected: 'b',
    },
    {
      case: 'null when the browser refuses too',
      host: () => Promise.reject('x'),
      browser: () => Promise.reject(new DOMException('no', 'NotAllowedError')),
      expected: null,
    },
    { case: 'null without any clipboard', expected: null },
  ])('$case', async ({ host, browser, expected }) => {
    if (host) installBridge(host);
    browserClipboard(browser);
    expect(await readClipboardText()).toBe(expected);
  });
});

describe('inserting at the caret', () => {
  test('replaces the selection and puts the caret behind the inserted text on the next frame', () => {
    vi.useFakeTimers();
    try {
      const field = document.createElement('textarea');
      document.body.append(field);
      field.value = 'Olá mundo cruel';
      field.setSelectionRange(4, 9);
      const setValue = vi.fn((value: string) => (field.value = value));
      expect(insertTextAtCursor(field, field.value, setValue, 'querido')).toBe(true);
      expect(setValue).toHaveBeenCalledWith('Olá querido cruel');
      vi.advanceTimersToNextFrame();
      expect(document.activeElement).toBe(field);
      expect([field.selectionStart, field.selectionEnd]).toEqual([11, 11]);
      field.remove();
    } finally {
      vi.useRealTimers();
    }
  });

  test('appends without a field, and an empty text changes nothing', () => {
    const setValue = vi.fn();
    expect(insertTextAtCursor(null, 'abc', setValue, '')).toBe(false);
    expect(setValue).not.toHaveBeenCalled();
    expect(insertTextAtCursor(undefined, 'abc', setValue, 'def')).toBe(true);
    expect(setValue).toHaveBeenCalledWith('abcdef');
  });
});
