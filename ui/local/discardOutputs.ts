// Backend files that the local modes let go of: a narration session and the
// temporary audio outputs. The requests outlive the page and their failures
// do not matter.

import type { BackendClient } from '../lib/backendClient';

// What the local modes held of the backend when they were cleared.
export interface HeldBackendFiles {
  narrationSessionId: string | null;
  outputs: string[];
}

const forget = (client: BackendClient, path: string) => {
  client.fetch(path, { method: 'DELETE', keepalive: true }).catch(() => {});
};

export function discardNarration(client: BackendClient, sessionId: string): void {
  if (sessionId !== '') forget(client, `/generate/narration/${encodeURIComponent(sessionId)}`);
}

// Only the backend's temporary files ("temp_...") are deleted; saved voices
// and their previews are not.
export function discardTemporaryOutput(client: BackendClient, address: string): void {
  try {
    const marker = '/outputs/';
    const at = address.lastIndexOf(marker);
    const name = at === -1 ? address : address.slice(at + marker.length);
    if (name.startsWith('temp_')) forget(client, `/outputs/${encodeURIComponent(name)}`);
  } catch {
    // an address that cannot be taken apart is left alone
  }
}
