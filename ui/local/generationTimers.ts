// The elapsed time of local generations, one running timer shared by the
// modes, and the last time of each mode.

export interface GenerationTimers {
  // Replaces the running timer.
  start(key: string): void;
  // Stops the timer of `key`, recording its time when asked. A key that
  // does not name the running timer changes nothing: an operation that
  // overlapped and started its own timer since keeps it.
  stop(key: string, record: boolean): void;
  getLabel(key: string): string;
  subscribe(listener: () => void): () => void;
  // Changes with every change of a label.
  revision(): number;
  // Stops the ticking, when the page goes away.
  dispose(): void;
}

export const TICK_MS = 100;

export function formatGenerationTime(ms: number): string {
  const seconds = ms / 1000;
  if (seconds < 60) return `${seconds.toFixed(2)}s`;
  const minutes = Math.floor(seconds / 60);
  return `${minutes}:${String(Math.floor(seconds % 60)).padStart(2, '0')}`;
}

export function createGenerationTimers(
  keys: readonly string[],
  now: () => number = () => performance.now(),
): GenerationTimers {
  const last = new Map<string, number | null>(keys.map((key) => [key, null]));
  const listeners = new Set<() => void>();
  let running: { key: string; start: number; elapsed: number } | null = null;
  let ticking: ReturnType<typeof setInterval> | null = null;
  let revision = 0;
  const changed = () => {
    revision += 1;
    for (const listener of listeners) listener();
  };
  const stopTicking = () => {
    if (ticking !== null) clearInterval(ticking);
    ticking = null;
  };

  return {
    start(key) {
      stopTicking();
      const timer = { key, start: now(), elapsed: 0 };
      running = timer;
      ticking = setInterval(() => {
        timer.elapsed = Math.max(0, now() - timer.start);
        changed();
      }, TICK_MS);
      changed();
    },
    stop(key, record) {
      if (running?.key !== key) return;
      const elapsed = Math.max(0, now() - running.start);
      stopTicking();
      running = null;
      if (record) last.set(key, elapsed);
      changed();
    },
    getLabel(key) {
      if (running?.key === key) return `Gerando: ${formatGenerationTime(running.elapsed)}`;
      const time = last.get(key);
      return time === null || time === undefined ? 'Último tempo: —' : `Último tempo: ${formatGenerationTime(time)}`;
    },
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    revision: () => revision,
    dispose() {
      stopTicking();
      running = null;
    },
  };
}
