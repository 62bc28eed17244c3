// The webview's Web Audio context, which older engines name with a prefix.

declare global {
  interface Window {
    webkitAudioContext?: typeof AudioContext;
  }
}

export function audioContextClass(): typeof AudioContext | undefined {
  return typeof window === 'undefined' ? undefined : (window.AudioContext ?? window.webkitAudioContext);
}

// A context that cannot close holds nothing that is still needed.
export function closeQuietly(context: BaseAudioContext & { close(): Promise<void> }): void {
  try {
    context.close().catch(() => {});
  } catch {
    // closed already
  }
}
