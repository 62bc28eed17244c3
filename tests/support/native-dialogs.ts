import { execFileSync } from 'node:child_process';

// The host's GTK dialogs in the real window, driven as a user would with
// xdotool: the save dialog of a download and its native messages.

const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

const xdotool = (args: string[]) => execFileSync('xdotool', args, { encoding: 'utf8', timeout: 10_000 });

function findWindows(name: string): string[] {
  try {
    return xdotool(['search', '--onlyvisible', '--name', `^${name}$`])
      .split('\n')
      .filter(Boolean);
  } catch {
    return [];
  }
}

export async function waitForWindow(name: string, timeoutMs = 30_000): Promise<string> {
  for (let waited = 0; ; waited += 100) {
    const [id] = findWindows(name);
    if (id) return id;
    if (waited >= timeoutMs) throw new Error(`no window "${name}" within ${timeoutMs} ms`);
    await sleep(100);
  }
}

// `windowfocus --sync` waits for ever when the window is not yet viewable, as
// happens on a busy machine: ask again until the focus is there.
export async function focusWindow(id: string, timeoutMs = 30_000): Promise<void> {
  for (let waited = 0; ; waited += 100) {
    try {
      xdotool(['windowfocus', id]);
      if (xdotool(['getwindowfocus']).trim() === id) return;
    } catch {
      // Not viewable yet.
    }
    if (waited >= timeoutMs) throw new Error(`window ${id} never took the focus within ${timeoutMs} ms`);
    await sleep(100);
  }
}

export const windowShown = (name: string) => findWindows(name).length > 0;

export const SAVE_DIALOG = 'Salvar arquivo';
export const DOWNLOAD_REFUSED = 'Download nao salvo';

// Types the whole path into the dialog's name field and saves. Returns once
// the dialog has gone: on a busy machine the file can be written before the
// dialog's window is, and a search for the next dialog would find this one.
export async function saveThroughDialog(target: string): Promise<void> {
  const id = await waitForWindow(SAVE_DIALOG);
  await focusWindow(id);
  xdotool(['key', '--clearmodifiers', 'ctrl+a']);
  xdotool(['type', '--delay', '20', target]);
  xdotool(['key', 'Return']);
  await waitUntilGone(SAVE_DIALOG);
}

export async function pressInWindow(name: string, key: string): Promise<void> {
  const id = await waitForWindow(name);
  await focusWindow(id);
  xdotool(['key', key]);
}

export async function waitUntilGone(name: string, timeoutMs = 10_000): Promise<void> {
  for (let waited = 0; windowShown(name); waited += 100) {
    if (waited >= timeoutMs) throw new Error(`window "${name}" still shown after ${timeoutMs} ms`);
    await sleep(100);
  }
}
