import { useLayoutEffect, useRef, type AudioHTMLAttributes } from 'react';

// Still opening its source: its pipeline may be posting what the webview
// hands to the main thread and waits for, so a new source must wait.
export const opening = (audio: HTMLAudioElement) =>
  audio.networkState === HTMLMediaElement.NETWORK_LOADING && audio.readyState === HTMLMediaElement.HAVE_NOTHING && !audio.error;

// An <audio> whose source is replaced only once it has read the head of the
// one it is opening, or failed to: replacing a source mid-open can leave the
// webview's main thread waiting for its own media pipeline for good (a
// restored record's audio moving into memory right after the page opens).
export function SettledAudio({ src, ...props }: Omit<AudioHTMLAttributes<HTMLAudioElement>, 'src'> & { src: string }) {
  const ref = useRef<HTMLAudioElement>(null);
  useLayoutEffect(() => {
    const audio = ref.current!;
    const apply = () => {
      if (audio.getAttribute('src') !== src) audio.src = src;
    };
    if (!opening(audio)) return apply();
    const events = ['loadedmetadata', 'error'] as const;
    const settled = () => {
      events.forEach((name) => audio.removeEventListener(name, settled));
      apply();
    };
    events.forEach((name) => audio.addEventListener(name, settled));
    return () => events.forEach((name) => audio.removeEventListener(name, settled));
  }, [src]);
  return <audio ref={ref} {...props} />;
}
