// Saving a file the page made: through the platform's save dialog where the
// webview offers one, else through the webview's ordinary download.

export type SaveFileType = 'wav' | 'mp3' | 'zip';
export type SaveOutcome = 'aborted' | 'saved' | 'downloaded';

const FILE_TYPES: Record<SaveFileType, { description: string; accept: Record<string, string[]> }> = {
  wav: { description: 'Audio WAV', accept: { 'audio/wav': ['.wav'] } },
  mp3: { description: 'Audio MP3', accept: { 'audio/mpeg': ['.mp3'] } },
  zip: { description: 'Arquivo ZIP', accept: { 'application/zip': ['.zip'] } },
};

// Long enough for the webview to have taken the data.
export const OBJECT_URL_RELEASE_MS = 2000;

interface WritableFile {
  write(data: Blob | BufferSource): Promise<void>;
  close(): Promise<void>;
}

export interface SaveFileHandle {
  createWritable(): Promise<WritableFile>;
}

interface SaveFilePickerOptions {
  suggestedName: string;
  excludeAcceptAllOption: boolean;
  types: (typeof FILE_TYPES)[SaveFileType][];
}

declare global {
  interface Window {
    showSaveFilePicker?: (options: SaveFilePickerOptions) => Promise<SaveFileHandle>;
  }
}

// Nothing when the webview has no save dialog; "aborted" when the user
// cancels it. Any other failure rejects.
export async function pickSaveFileHandle(
  type: SaveFileType,
  suggestedName: string,
): Promise<SaveFileHandle | null | 'aborted'> {
  if (!window.isSecureContext || typeof window.showSaveFilePicker !== 'function') return null;
  try {
    return await window.showSaveFilePicker({ suggestedName, excludeAcceptAllOption: false, types: [FILE_TYPES[type]] });
  } catch (error) {
    if (error instanceof DOMException && error.name === 'AbortError') return 'aborted';
    throw error;
  }
}

export async function writeToHandle(handle: SaveFileHandle, data: Blob): Promise<void> {
  const writable = await handle.createWritable();
  await writable.write(data);
  await writable.close();
}

// A hidden link, clicked once: the webview's own download under `name`.
export function startLinkDownload(href: string, name: string): void {
  const link = document.createElement('a');
  link.href = href;
  link.download = name;
  link.target = '_blank';
  link.rel = 'noopener';
  link.style.display = 'none';
  document.body.appendChild(link);
  try {
    link.click();
  } finally {
    link.remove();
  }
}

export function downloadBlob(blob: Blob, name: string, releaseAfterMs = OBJECT_URL_RELEASE_MS): void {
  const objectUrl = URL.createObjectURL(blob);
  try {
    startLinkDownload(objectUrl, name);
  } finally {
    setTimeout(() => URL.revokeObjectURL(objectUrl), releaseAfterMs);
  }
}

export async function saveBlob(blob: Blob, name: string, type: SaveFileType): Promise<SaveOutcome> {
  const handle = await pickSaveFileHandle(type, name);
  if (handle === 'aborted') return 'aborted';
  if (handle) {
    await writeToHandle(handle, blob);
    return 'saved';
  }
  downloadBlob(blob, name);
  return 'downloaded';
}
