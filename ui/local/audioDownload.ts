// Saving the backend's audio as WAV or MP3. The backend converts; the page
// only asks for the format and writes the answer through the platform's
// save dialog, or hands it to the webview's ordinary download.

import { toBackendPath } from '../lib/backendClient';
import { BACKEND_UNREACHABLE_MESSAGE } from '../models/modelReadiness';
import { failureText } from '../lib/networkFailure';
import {
  downloadBlob,
  pickSaveFileHandle,
  startLinkDownload,
  writeToHandle,
  type SaveFileHandle,
} from '../lib/saveFile';

export type AudioFormat = 'wav' | 'mp3';

export { OBJECT_URL_RELEASE_MS, type SaveFileHandle } from '../lib/saveFile';

export const suggestedFileName = (format: AudioFormat) => `morvane_output.${format}`;

export function buildBackendDownloadPath(audioUrl: string, format: AudioFormat): string {
  return `/download/${format}?file=${encodeURIComponent(toBackendPath(audioUrl))}`;
}

// A dialog that fails to open falls back to the plain download.
async function pickSaveFile(format: AudioFormat, name: string): Promise<SaveFileHandle | null | 'aborted'> {
  try {
    return await pickSaveFileHandle(format, name);
  } catch {
    return null;
  }
}

export interface BackendAudioDownload {
  sourceUrl: string;
  format: AudioFormat;
  backendFetchWithLocalFallback: (path: string) => Promise<Response>;
  buildBackendHttpUrl: (path: string) => string;
  onError: (message: string) => void;
}

async function fetchAndSave(
  path: string,
  name: string,
  handle: SaveFileHandle | null,
  fetchFile: (path: string) => Promise<Response>,
) {
  const response = await fetchFile(path);
  if (!response.ok) throw new Error(`HTTP ${response.status}`);
  const data = await response.blob();
  if (handle) await writeToHandle(handle, data);
  else downloadBlob(data, name);
}

export async function downloadBackendAudio({
  sourceUrl,
  format,
  backendFetchWithLocalFallback,
  buildBackendHttpUrl,
  onError,
}: BackendAudioDownload): Promise<void> {
  const name = suggestedFileName(format);
  const path = buildBackendDownloadPath(sourceUrl, format);
  const handle = await pickSaveFile(format, name);
  if (handle === 'aborted') return;
  try {
    await fetchAndSave(path, name, handle, backendFetchWithLocalFallback);
  } catch (failure) {
    // The direct link lets the webview's download report what happens next.
    try {
      startLinkDownload(buildBackendHttpUrl(path), name);
    } catch {
      onError(`Falha no download ${format.toUpperCase()}: ${failureText(failure, BACKEND_UNREACHABLE_MESSAGE)}`);
    }
  }
}
