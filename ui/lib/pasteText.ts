// The cloud pages' paste buttons: the clipboard's text, and its insertion at
// the caret of a text box.

import { invoke } from './hostBridge';

// null when the clipboard cannot be read; an empty text when it is empty.
export async function readClipboardText(): Promise<string | null> {
  try {
    const text = await invoke<unknown>('read_clipboard_text');
    if (typeof text === 'string') return text;
  } catch {
    // outside the host, or the host could not read it: the browser may
  }
  if (typeof navigator !== 'undefined' && typeof navigator.clipboard?.readText === 'function') {
    try {
      return await navigator.clipboard.readText();
    } catch {
      // refused
    }
  }
  return null;
}

type TextField = HTMLTextAreaElement | HTMLInputElement;

// Replaces the field's selection (or appends, without a field) and puts the
// caret right behind the inserted text on the next frame.
export function insertTextAtCursor(
  field: TextField | null | undefined,
  currentValue: string,
  setValue: (value: string) => void,
  text: string,
): boolean {
  if (text === '') return false;
  if (!field) {
    setValue(currentValue + text);
    return true;
  }
  const start = field.selectionStart ?? currentValue.length;
  const end = field.selectionEnd ?? start;
  setValue(currentValue.slice(0, start) + text + currentValue.slice(end));
  const caret = start + text.length;
  requestAnimationFrame(() => {
    field.focus();
    field.setSelectionRange(caret, caret);
  });
  return true;
}
