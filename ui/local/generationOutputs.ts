// Backend files that the local modes let go of: a narration session and the
// temporary audio outputs. The requests outlive the page and their failures
// do not matter.

import type { BackendClient } from '../lib/backendClient';

// What the local modes held of the backend when they were cleared.
export interface HeldBackendFiles {
  narrationSessionId: string | null;
  outputs: string[];
}

// A name that cannot be encoded (a lone surrogate) is left alone.
const forget = (client: BackendClient, prefix: string, name: string) => {
  let path: string;
  try {
    path = prefix + encodeURIComponent(name);
  } catch {
    return;
  }
  client.fetch(path, { method: 'DELETE', keepalive: true }).catch(() => {});
};

export function deleteNarrationSession(client: BackendClient, sessionId: string): void {
  if (sessionId !== '') forget(client, '/generate/narration/', sessionId);
}

// Only the backend's temporary files ("temp_...") are deleted; saved voices
// and their previews are not.
export function deleteTemporaryOutput(client: BackendClient, audioUrl: string): void {
  const marker = '/outputs/';
  const at = audioUrl.lastIndexOf(marker);
  const name = at === -1 ? audioUrl : audioUrl.slice(at + marker.length);
  if (name.startsWith('temp_')) forget(client, '/outputs/', name);
}
