// "Colar texto": the host's clipboard first, then the webview's own paste
// command, then its asynchronous clipboard. Each step that fails or finds
// nothing hands over to the next.

import { invoke } from '../lib/hostBridge';

export const PASTE_BLOCKED = 'O Windows bloqueou a colagem automatica. Clique no campo e use Ctrl+V.';

export interface PasteSteps {
  readHostClipboard: () => Promise<unknown>;
  // focuses the box and pastes into it; true when the webview says it did
  pasteIntoBox: () => boolean;
  readWebClipboard: () => Promise<unknown>;
}

export type PasteOutcome = 'host' | 'webview' | 'clipboard' | 'blocked';

const nonEmptyText = (value: unknown) => (typeof value === 'string' && value !== '' ? value : null);

async function attempt(read: () => Promise<unknown>): Promise<string | null> {
  try {
    return nonEmptyText(await read());
  } catch {
    return null;
  }
}

// Texts read from a clipboard go in at the caret through `insert`.
export async function pasteClipboardText(steps: PasteSteps, insert: (text: string) => void): Promise<PasteOutcome> {
  const fromHost = await attempt(steps.readHostClipboard);
  if (fromHost !== null) {
    insert(fromHost);
    return 'host';
  }
  try {
    if (steps.pasteIntoBox()) return 'webview';
  } catch {
    // a refused command is only a step that did not work
  }
  const fromClipboard = await attempt(steps.readWebClipboard);
  if (fromClipboard !== null) {
    insert(fromClipboard);
    return 'clipboard';
  }
  return 'blocked';
}

export function pageSteps(box: () => HTMLTextAreaElement | null): PasteSteps {
  return {
    readHostClipboard: () => invoke<unknown>('read_clipboard_text'),
    pasteIntoBox: () => {
      const element = box();
      if (!element) return false;
      element.focus();
      return document.execCommand('paste');
    },
    readWebClipboard: () => navigator.clipboard.readText(),
  };
}
