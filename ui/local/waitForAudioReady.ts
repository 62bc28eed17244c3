// Waits until a new audio file can be played, so that a mode shows it only
// once the player can load it. It never fails: a file that does not load
// is shown anyway, and the player reports it.

export const AUDIO_READY_TIMEOUT_MS = 12_000;

export function waitForAudioReady(audioUrl: string, timeoutMs = AUDIO_READY_TIMEOUT_MS): Promise<void> {
  return new Promise((resolve) => {
    const audio = new Audio();
    const events = ['loadedmetadata', 'canplaythrough', 'error'] as const;
    const done = () => {
      clearTimeout(timer);
      for (const event of events) audio.removeEventListener(event, done);
      resolve();
    };
    for (const event of events) audio.addEventListener(event, done, { once: true });
    const timer = setTimeout(done, timeoutMs);
    audio.preload = 'metadata';
    audio.src = audioUrl;
    audio.load();
  });
}
