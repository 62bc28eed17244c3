import { execFileSync } from 'node:child_process';

// The host's GTK dialogs in the real window, driven as a user would with
// xdotool: the save dialog of a download and its native messages, the
// page's own dialogs and its file chooser.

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
export const PAGE_DIALOG = 'Morvane';
export const FILE_CHOOSER = 'Selecionar arquivo';

const xprop = (id: string, property: string) =>
  execFileSync('xprop', ['-id', id, property], { encoding: 'utf8', timeout: 10_000 });

// The window that `id` is a dialog of, or null (also once it is gone).
export function ownerOf(id: string): string | null {
  try {
    const hex = /window id # (0x[0-9a-f]+)/.exec(xprop(id, 'WM_TRANSIENT_FOR'))?.[1];
    return hex ? String(parseInt(hex, 16)) : null;
  } catch {
    return null;
  }
}

// Whether the window asks to be modal: the page behind takes no input.
export const isModal = (id: string) => xprop(id, '_NET_WM_STATE').includes('_NET_WM_STATE_MODAL');

// The window named `name` that is no other's dialog: the main window and
// the page's dialogs share one title.
export async function waitForMainWindow(name: string, timeoutMs = 30_000): Promise<string> {
  for (let waited = 0; ; waited += 100) {
    const id = findWindows(name).find((candidate) => ownerOf(candidate) === null);
    if (id) return id;
    if (waited >= timeoutMs) throw new Error(`no window "${name}" within ${timeoutMs} ms`);
    await sleep(100);
  }
}

export async function waitForDialogOf(owner: string, name: string, timeoutMs = 30_000): Promise<string> {
  for (let waited = 0; ; waited += 100) {
    const id = findWindows(name).find((candidate) => candidate !== owner && ownerOf(candidate) === owner);
    if (id) return id;
    if (waited >= timeoutMs) throw new Error(`no dialog "${name}" of window ${owner} within ${timeoutMs} ms`);
    await sleep(100);
  }
}

const isShown = (id: string) => {
  try {
    return xdotool(['search', '--onlyvisible', '--name', '.']).split('\n').includes(id);
  } catch {
    return false;
  }
};

export async function waitUntilClosed(id: string, timeoutMs = 10_000): Promise<void> {
  for (let waited = 0; isShown(id); waited += 100) {
    if (waited >= timeoutMs) throw new Error(`window ${id} still shown after ${timeoutMs} ms`);
    await sleep(100);
  }
}

export async function pressKeysIn(id: string, ...keys: string[]): Promise<void> {
  await focusWindow(id);
  xdotool(['key', '--clearmodifiers', ...keys]);
}

export async function typeIn(id: string, text: string): Promise<void> {
  await focusWindow(id);
  xdotool(['type', '--delay', '20', text]);
}

// The "type" step of the window's scenarios (see textToSpeechPage).
export async function typeInMainWindow({ text }: { text: string }): Promise<void> {
  await typeIn(await waitForWindow('Morvane'), text);
}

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

// Return, sent to the chooser alone and again while it stays open: on a
// busy machine the chooser may drop one (the location field may still be
// completing the name), and a Return after it has gone reaches nothing.
export async function acceptChooser(chooser: string, timeoutMs = 30_000): Promise<void> {
  for (let waited = 0; isShown(chooser); waited += 500) {
    if (waited >= timeoutMs) throw new Error(`chooser ${chooser} still open ${timeoutMs} ms after its Return`);
    try {
      xdotool(['key', '--window', chooser, 'Return']);
    } catch {
      // Gone meanwhile.
    }
    await sleep(500);
  }
}

// The chooser takes the file whose whole path is typed in its location field.
export async function chooseTypedPath(chooser: string, file: string): Promise<void> {
  await pressKeysIn(chooser, 'ctrl+l');
  await typeIn(chooser, file);
  await acceptChooser(chooser);
}

// Whether a row of the chooser's file list shows as selected, read down the
// middle of the window in the theme's selection colour.
function selectionShown(chooser: string): boolean {
  const geometry = Object.fromEntries(
    xdotool(['getwindowgeometry', '--shell', chooser])
      .trim()
      .split('\n')
      .map((line) => line.split('=')),
  );
  const [x, y, height] = [
    Number(geometry.X) + Math.round(Number(geometry.WIDTH) / 2),
    Number(geometry.Y),
    Number(geometry.HEIGHT),
  ];
  const column = execFileSync('import', ['-window', 'root', '-crop', `1x${height}+${x}+${y}`, '-depth', '8', 'rgb:-'], {
    timeout: 10_000,
  });
  for (let at = 0; at + 2 < column.length; at += 3) {
    const [r, g, b] = [column[at], column[at + 1], column[at + 2]];
    if (r < 100 && g > 100 && g < 170 && b > 200) return true;
  }
  return false;
}

// Every file the chooser lists in the folder it opened on, selected. The
// list fills in after the chooser shows, so the selection is made again
// until it is seen.
export async function selectEverythingListed(chooser: string, timeoutMs = 30_000): Promise<void> {
  for (let waited = 0; ; waited += 200) {
    await pressKeysIn(chooser, 'ctrl+a');
    if (selectionShown(chooser)) return;
    if (waited >= timeoutMs) throw new Error(`chooser ${chooser} listed nothing within ${timeoutMs} ms`);
    await sleep(200);
  }
}
