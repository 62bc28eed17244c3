// Saving the backend's audio as WAV or MP3. The backend converts; the page
// only asks for the format and writes the answer through the platform's
// save dialog, or hands it to the webview's ordinary download.

import { toBackendPath } from '../lib/backendClient';
import { errorText } from '../lib/errorText';

export type AudioFormat = 'wav' | 'mp3';

export const SAVE_CANCELLED = Symbol('save cancelled');

const FILE_TYPES: Record<AudioFormat, { description: string; accept: Record<string, string[]> }> = {
  wav: { description: 'Audio WAV', accept: { 'audio/wav': ['.wav'] } },
  mp3: { description: 'Audio MP3', accept: { 'audio/mpeg': ['.mp3'] } },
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
  types: (typeof FILE_TYPES)[AudioFormat][];
}

declare global {
  interface Window {
    showSaveFilePicker?: (options: SaveFilePickerOptions) => Promise<SaveFileHandle>;
  }
}

export const suggestedFileName = (format: AudioFormat) => `morvane_output.${format}`;

export function buildBackendDownloadPath(audioUrl: string, format: AudioFormat): string {
  return `/download/${format}?file=${encodeURIComponent(toBackendPath(audioUrl))}`;
}

export async function pickSaveFile(format: AudioFormat, suggestedName: string): Promise<SaveFileHandle | null | typeof SAVE_CANCELLED> {
  if (!window.isSecureContext || typeof window.showSaveFilePicker !== 'function') return null;
  try {
    return await window.showSaveFilePicker({ suggestedName, excludeAcceptAllOption: false, types: [FILE_TYPES[format]] });
  } catch (error) {
    return error instanceof DOMException && error.name === 'AbortError' ? SAVE_CANCELLED : null;
  }
}

// A hidden link, clicked once: the webview's own download under `name`.
function startLinkDownload(href: string, name: string): void {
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

export interface BackendAudioDownload {
  sourceUrl: string;
  format: AudioFormat;
  backendFetchWithLocalFallback: (path: string) => Promise<Response>;
  buildBackendHttpUrl: (path: string) => string;
  onError: (message: string) => void;
}

async function fetchAndSave(path: string, name: string, handle: SaveFileHandle | null, fetchFile: (path: string) => Promise<Response>) {
  const response = await fetchFile(path);
  if (!response.ok) throw new Error(`HTTP ${response.status}`);
  const data = await response.blob();
  if (handle) {
    const writable = await handle.createWritable();
    await writable.write(data);
    await writable.close();
    return;
  }
  const objectUrl = URL.createObjectURL(data);
  try {
    startLinkDownload(objectUrl, name);
  } finally {
    setTimeout(() => URL.revokeObjectURL(objectUrl), OBJECT_URL_RELEASE_MS);
  }
}

export async function downloadBackendAudio({ sourceUrl, format, backendFetchWithLocalFallback, buildBackendHttpUrl, onError }: BackendAudioDownload): Promise<void> {
  const name = suggestedFileName(format);
  const path = buildBackendDownloadPath(sourceUrl, format);
  const handle = await pickSaveFile(format, name);
  if (handle === SAVE_CANCELLED) return;
  try {
    await fetchAndSave(path, name, handle, backendFetchWithLocalFallback);
  } catch (failure) {
    // The direct link lets the webview's download report what happens next.
    try {
      startLinkDownload(buildBackendHttpUrl(path), name);
    } catch {
      onError(`Falha no download ${format.toUpperCase()}: ${errorText(failure)}`);
    }
  }
}
