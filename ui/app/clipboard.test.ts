import { afterEach, describe, expect, test, vi } from 'vitest';

import { copyTextToClipboard } from './clipboard';

type Outcome = 'copies' | 'refuses' | 'throws' | 'absent';

// jsdom has neither clipboard: both are given per case.
function arrange(asyncClipboard: Outcome, copyCommand: Exclude<Outcome, 'absent'>) {
  const writeText = vi.fn(async () => {
    if (asyncClipboard !== 'copies') throw new DOMException('denied', 'NotAllowedError');
  });
  Object.defineProperty(navigator, 'clipboard', {
    configurable: true,
    value: asyncClipboard === 'absent' ? undefined : { writeText },
  });
  const seen: { value: string; readOnly: boolean; style: string; focused: boolean; selected: string }[] = [];
  const execCommand = vi.fn(() => {
    const area = document.querySelector('textarea')!;
    seen.push({
      value: area.value,
      readOnly: area.readOnly,
      style: area.getAttribute('style') ?? '',
      focused: document.activeElement === area,
      selected: area.value.slice(area.selectionStart, area.selectionEnd),
    });
    if (copyCommand === 'throws') throw new Error('no copy');
    return copyCommand === 'copies';
  });
  Object.defineProperty(document, 'execCommand', { configurable: true, value: execCommand });
  return { writeText, execCommand, seen };
}

afterEach(() => {
  Reflect.deleteProperty(navigator, 'clipboard');
  Reflect.deleteProperty(document, 'execCommand');
  document.body.innerHTML = '';
});

describe('copyTextToClipboard', () => {
  test.each<[Outcome, Exclude<Outcome, 'absent'>, boolean, boolean]>([
    ['copies', 'refuses', true, false],
    ['refuses', 'copies', true, true],
    ['absent', 'copies', true, true],
    ['refuses', 'refuses', false, true],
    ['throws', 'throws', false, true],
  ])('asynchronous clipboard %s, copy command %s: %s', async (asyncClipboard, copyCommand, copied, fellBack) => {
    const { execCommand } = arrange(asyncClipboard, copyCommand);
    await expect(copyTextToClipboard('relatório\nlinha 2')).resolves.toBe(copied);
    expect(execCommand).toHaveBeenCalledTimes(fellBack ? 1 : 0);
    expect(document.querySelector('textarea')).toBeNull();
  });

  test('the fallback copies the whole text from a hidden read-only area and gives the selection back', async () => {
    document.body.innerHTML = '<p id="kept">texto escolhido</p>';
    const range = document.createRange();
    range.selectNodeContents(document.getElementById('kept')!);
    document.getSelection()!.removeAllRanges();
    document.getSelection()!.addRange(range);
    const { seen } = arrange('refuses', 'copies');

    await copyTextToClipboard('a\nb');

    expect(seen).toHaveLength(1);
    expect(seen[0]).toMatchObject({ value: 'a\nb', readOnly: true, focused: true, selected: 'a\nb' });
    expect(seen[0].style).toMatch(/position: fixed/);
    expect(seen[0].style).toMatch(/left: -9999px/);
    expect(seen[0].style).toMatch(/opacity: 0/);
    expect(document.getSelection()!.toString()).toBe('texto escolhido');
  });
});
