import { useCallback, useEffect, useEffectEvent, useLayoutEffect, useRef } from 'react';

// The signal of the page's current life, read when a piece of work starts:
// the work keeps it and reads it after each wait. A page shown again
// (StrictMode's second mount included) hands out a fresh one.
export type PageLife = () => AbortSignal;

// One controller per life of the page, made when the page is shown and
// aborted when it goes. A layout effect, so that it exists before any
// effect of the page or of its parts starts work.
export function usePageLife(): PageLife {
  const controller = useRef<AbortController | null>(null);
  useLayoutEffect(() => {
    const life = new AbortController();
    controller.current = life;
    return () => life.abort();
  }, []);
  // nothing asks before the page is shown
  return useCallback(() => controller.current!.signal, []);
}

// Runs `end` with the page's latest values once the page's life is over.
export function usePageEnd(life: PageLife, end: () => void) {
  const onEnd = useEffectEvent(end);
  useEffect(() => {
    life().addEventListener('abort', () => onEnd(), { once: true });
  }, [life]);
}
