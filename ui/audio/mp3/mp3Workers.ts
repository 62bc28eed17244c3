// An MP3 made by workers, several at once for a long input, each encoding
// one piece of it; the page's thread only hands out the pieces and joins
// them. A fresh worker for every conversion also runs a fresh encoder,
// which in a thread that has run one before would be several times slower.

import { encoderScriptHref } from './mp3EncoderLoader';
import type { FromPieceWorker, ToPieceWorker } from './mp3PieceWorker';
import { planMp3Pieces } from './mp3Segments';
import { pipelineCancellationError } from '../../lib/pipelineCancellation';

export interface Mp3WorkerOptions {
  signal?: AbortSignal;
  onProgress?: (done: number) => void;
}

// A worker compiles the encoder anew in a fresh thread, a second or more
// before it runs at full speed, which the page's thread does once in its
// life: seven workers took 4 s for three minutes that the page alone did in
// 2.2 s, and 12 s for the hour it did in 30 s; on two cores one worker and
// the page alone came out even at ten minutes.
const PAGE_ALONE_SECONDS = 600;
// Two minutes encode in about the time a worker takes to start.
const MIN_SHARE_SECONDS = 120;
// One a core the machine gives but one, left to the page and the window: on
// two cores the window's engine ran two workers slower than one, and every
// count measured above that gained. At most eight, since each worker holds
// about 100 MB of the window's process, near whose 1.5 GB the system's
// memory pressure stalls the page.
const MAX_WORKERS = 8;

// How many workers encode `seconds` of audio on a machine of `cores` cores;
// none when the page encodes it alone.
export function mp3WorkerCount(seconds: number, cores: number): number {
  if (!(seconds >= PAGE_ALONE_SECONDS)) return 0;
  const byCores = Math.min(MAX_WORKERS, Math.max(1, (cores || 1) - 1));
  return Math.min(byCores, Math.floor(seconds / MIN_SHARE_SECONDS));
}

// The samples of a WAV, as a slice of its file, and how many frames.
export interface Mp3Source {
  samples: Blob;
  frames: number;
  channels: number;
  sampleRate: number;
}

// The stream's parts in order; nothing when workers cannot do it or would
// be slower (no input, input too short, no workers, one that does not start
// or fails), so that the caller encodes on the page's thread. Rejects only
// when cancelled, with every worker stopped.
export function encodeMp3InWorkers(
  source: Mp3Source,
  { signal, onProgress }: Mp3WorkerOptions,
): Promise<Blob[] | null> {
  const { samples, frames, channels, sampleRate } = source;
  const workers = mp3WorkerCount(frames / sampleRate, globalThis.navigator?.hardwareConcurrency);
  const plan = typeof Worker === 'function' ? planMp3Pieces(frames, sampleRate, workers) : null;
  if (!plan) return Promise.resolve(null);
  if (signal?.aborted) return Promise.reject(pipelineCancellationError());
  return new Promise((resolve, reject) => {
    const workers: Worker[] = [];
    const parts: Blob[] = [];
    const fed = plan.map(() => 0);
    const total = plan.reduce((sum, piece) => sum + piece.end - piece.start, 0);
    let finished = 0;
    let settled = false;

    const stop = () => {
      settled = true;
      signal?.removeEventListener('abort', cancel);
      for (const worker of workers) worker.terminate();
    };
    function cancel() {
      if (settled) return;
      stop();
      reject(pipelineCancellationError());
    }
    const fallBack = (reason: unknown) => {
      if (settled) return;
      stop();
      console.warn('Conversão MP3 em paralelo indisponível; segue na página:', reason);
      resolve(null);
    };
    const report = () => onProgress?.(fed.reduce((sum, frames) => sum + frames, 0) / total);
    const post = (worker: Worker, message: ToPieceWorker) => worker.postMessage(message);
    // A slice of the file, which the worker reads itself: copying an hour
    // of samples held the page's thread for seconds.
    const give = (worker: Worker, index: number) => {
      const { start, end, skip, keep } = plan[index];
      const part = samples.slice(start * channels * 2, end * channels * 2);
      post(worker, { kind: 'piece', index, part, channels, sampleRate, skip, keep });
    };
    const answer = (worker: Worker, index: number, message: FromPieceWorker) => {
      if (settled) return;
      if (message.kind === 'failed') return fallBack(message.message);
      if (message.kind === 'ready') return give(worker, index);
      const { start, end } = plan[message.index];
      fed[message.index] = message.kind === 'fed' ? message.frames : end - start;
      report();
      if (message.kind !== 'done') return;
      parts[message.index] = message.mp3;
      finished += 1;
      if (finished < plan.length) return;
      stop();
      resolve(parts);
    };

    signal?.addEventListener('abort', cancel, { once: true });
    try {
      const encoderUrl = encoderScriptHref();
      plan.forEach((_, index) => {
        const worker = new Worker(new URL('./mp3PieceWorker.ts', import.meta.url));
        workers.push(worker);
        worker.onmessage = (event: MessageEvent<FromPieceWorker>) => answer(worker, index, event.data);
        worker.onerror = (event) => {
          event.preventDefault();
          fallBack(event.message || 'o worker não abriu');
        };
        worker.onmessageerror = () => fallBack('mensagem ilegível do worker');
        post(worker, { kind: 'load', encoderUrl });
      });
    } catch (error) {
      fallBack(error);
    }
  });
}
