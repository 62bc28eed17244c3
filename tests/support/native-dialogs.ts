import { execFileSync } from 'node:child_process';

// The host's GTK dialogs in the real window, driven as a user would with
// xdotool: the save dialog of a download and its native messages.

const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

function findWindows(name: string): string[] {
  try {
    return execFileSync('xdotool', ['search', '--onlyvisible', '--name', `^${name}$`], { encoding: 'utf8' }).split('\n').filter(Boolean);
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

export const windowShown = (name: string) => findWindows(name).length > 0;

export const SAVE_DIALOG = 'Salvar arquivo';
export const DOWNLOAD_REFUSED = 'Download nao salvo';

// Types the whole path into the dialog's name field and saves.
export async function saveThroughDialog(target: string): Promise<void> {
  const id = await waitForWindow(SAVE_DIALOG);
  execFileSync('xdotool', ['windowfocus', '--sync', id]);
  execFileSync('xdotool', ['key', '--clearmodifiers', 'ctrl+a']);
  execFileSync('xdotool', ['type', '--delay', '20', target]);
  execFileSync('xdotool', ['key', 'Return']);
}

export async function pressInWindow(name: string, key: string): Promise<void> {
  const id = await waitForWindow(name);
  execFileSync('xdotool', ['windowfocus', '--sync', id]);
  execFileSync('xdotool', ['key', key]);
}

export async function waitUntilGone(name: string, timeoutMs = 10_000): Promise<void> {
  for (let waited = 0; windowShown(name); waited += 100) {
    if (waited >= timeoutMs) throw new Error(`window "${name}" still shown after ${timeoutMs} ms`);
    await sleep(100);
  }
}
