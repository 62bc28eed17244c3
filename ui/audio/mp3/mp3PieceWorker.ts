// A worker that encodes a piece of an MP3: it loads the encoder's classic
// script, then answers the piece with its share of the stream.

import type { Mp3EncoderLibrary } from './mp3EncoderLoader';
import { encodeMp3Piece, type Mp3Piece } from './mp3Segments';

export type ToPieceWorker =
  | { kind: 'load'; encoderUrl: string }
  | ({ kind: 'piece'; index: number; part: Blob; channels: number; sampleRate: number } & Pick<
      Mp3Piece,
      'skip' | 'keep'
    >);

export type FromPieceWorker =
  | { kind: 'ready' }
  | { kind: 'fed'; index: number; frames: number }
  | { kind: 'done'; index: number; mp3: Blob }
  | { kind: 'failed'; message: string };

interface PieceWorkerScope {
  onmessage: ((event: MessageEvent<ToPieceWorker>) => void) | null;
  postMessage(message: FromPieceWorker, transfer?: Transferable[]): void;
  importScripts(...urls: string[]): void;
  lamejs?: Partial<Mp3EncoderLibrary>;
}

// About a second and a half of 24 kHz audio between two reports.
const FRAMES_PER_REPORT = 32 * 1152;

const scope = self as unknown as PieceWorkerScope;
let library: Mp3EncoderLibrary | null = null;

function load(encoderUrl: string) {
  scope.importScripts(encoderUrl);
  if (typeof scope.lamejs?.Mp3Encoder !== 'function') throw new Error('O conversor MP3 local não carregou.');
  library = scope.lamejs as Mp3EncoderLibrary;
}

scope.onmessage = async ({ data }) => {
  try {
    if (data.kind === 'load') {
      load(data.encoderUrl);
      scope.postMessage({ kind: 'ready' });
      return;
    }
    if (!library) throw new Error('O conversor MP3 local não carregou.');
    let reported = 0;
    const mp3 = await encodeMp3Piece(library, data.part, data.channels, data.sampleRate, data, (frames) => {
      if (frames - reported < FRAMES_PER_REPORT) return;
      reported = frames;
      scope.postMessage({ kind: 'fed', index: data.index, frames });
    });
    scope.postMessage({ kind: 'done', index: data.index, mp3 });
  } catch (error) {
    scope.postMessage({ kind: 'failed', message: error instanceof Error ? error.message : String(error) });
  }
};
