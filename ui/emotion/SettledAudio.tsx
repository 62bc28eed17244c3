import { useLayoutEffect, useRef, type AudioHTMLAttributes } from 'react';

// Still opening its source: its pipeline may be posting what the webview
// hands to the main thread and waits for, so a new source must wait.
export const opening = (audio: HTMLAudioElement) =>
  audio.networkState === HTMLMediaElement.NETWORK_LOADING &&
  audio.readyState === HTMLMediaElement.HAVE_NOTHING &&
  !audio.error;

// A source that has neither opened nor failed after this long is stuck (a
// stored view that never answers), not slow: giving it up costs less than
// a player that waits on it for good.
export const OPENING_BOUND_MS = 10_000;

// Runs `then` once the element is not opening its source: at once, once it
// has read the source's head or failed to, or past the bound. Gives back
// what calls it off.
export function afterOpening(audio: HTMLAudioElement, then: () => void): () => void {
  if (!opening(audio)) {
    then();
    return () => {};
  }
  const events = ['loadedmetadata', 'error'] as const;
  const stop = () => {
    clearTimeout(timer);
    events.forEach((name) => audio.removeEventListener(name, settled));
  };
  const settled = () => {
    stop();
    then();
  };
  const timer = setTimeout(settled, OPENING_BOUND_MS);
  events.forEach((name) => audio.addEventListener(name, settled));
  return stop;
}

// The same rule for an element the page drives itself: the source last
// asked for (null empties the element) is given once the element is not
// opening one, and `given` runs right after, so a source given at once is
// still inside the press that asked for it.
export function settledSource(audio: HTMLAudioElement) {
  let callOff = () => {};
  return (url: string | null, given?: () => void) => {
    callOff();
    callOff = afterOpening(audio, () => {
      callOff = () => {};
      if (url !== null) audio.src = url;
      else if (audio.hasAttribute('src')) {
        audio.removeAttribute('src');
        audio.load();
      }
      given?.();
    });
  };
}

// An <audio> whose source is replaced only once it has settled on the one it
// is opening: replacing a source mid-open can leave the webview's main
// thread waiting for its own media pipeline for good. `src` null: no source
// yet (a restored record's audio still moving into memory, which is better
// given once than replaced: a source replaced after its head was read
// leaves the window's player loading for good).
export function SettledAudio({
  src,
  ...props
}: Omit<AudioHTMLAttributes<HTMLAudioElement>, 'src'> & { src: string | null }) {
  const ref = useRef<HTMLAudioElement>(null);
  useLayoutEffect(() => {
    const audio = ref.current!;
    if (src === null) return;
    return afterOpening(audio, () => {
      if (audio.getAttribute('src') !== src) audio.src = src;
    });
  }, [src]);
  return <audio ref={ref} {...props} />;
}
