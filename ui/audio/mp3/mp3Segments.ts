// An MP3 made in pieces that join into the stream one encoder would write.
// The encoder keeps no bit reservoir, so each frame stands alone; a piece
// starts a little before its share, so that the encoder's memory of the
// signal (its filter bank and its hearing model) is the same at the share's
// first frame, and those lead-in frames and the piece's flush are dropped.

import type { Mp3EncoderLibrary } from './mp3EncoderLoader';
import { readPcmSlices } from '../wav/pcmSlices';
import { BlockFeeder, FRAMES_PER_READ, KBPS, Mp3Output } from './mp3Encoding';
import { Mp3FrameWindow } from './mp3Frames';

// From 32 lead-in frames on, speech pieces came out byte for byte as one run.
export const LEAD_IN_FRAMES = 64;
// Input past the share's end, for the encoder's look-ahead.
const TAIL_FRAMES = 2;
const ENCODER_RATES = new Set([8000, 11_025, 12_000, 16_000, 22_050, 24_000, 32_000, 44_100, 48_000]);

export interface Mp3Piece {
  // Frames of the input (one sample per channel), from `start` to `end`.
  start: number;
  end: number;
  // MP3 frames of the piece's output to drop, then to keep (all the rest
  // when null: the stream's end, with its flush).
  skip: number;
  keep: number | null;
}

export const samplesPerMp3Frame = (sampleRate: number) => (sampleRate >= 32_000 ? 1152 : 576);

// One piece a worker, so that each runs a single encoder from start to end:
// an encoder made after another runs several times slower in the same
// thread, its compiled code no longer fitting the new one's objects. Input
// that the encoder would change the rate of (its frames would not line up)
// is one piece, and there are never more pieces than MP3 frames; no input,
// none.
export function planMp3Pieces(frames: number, sampleRate: number, workers: number): Mp3Piece[] | null {
  if (frames <= 0 || workers < 1) return null;
  const total = Math.ceil(frames / samplesPerMp3Frame(sampleRate));
  const count = ENCODER_RATES.has(sampleRate) ? Math.min(workers, total) : 1;
  const share = Math.floor(total / count);
  return mp3PiecesAt(
    frames,
    sampleRate,
    Array.from({ length: count - 1 }, (_, k) => (k + 1) * share),
  );
}

// The pieces whose shares start at MP3 frame 0 and at each of `joins`, in order.
export function mp3PiecesAt(frames: number, sampleRate: number, joins: readonly number[]): Mp3Piece[] {
  const perFrame = samplesPerMp3Frame(sampleRate);
  const firsts = [0, ...joins];
  return firsts.map((first, k) => {
    const lead = Math.min(first, LEAD_IN_FRAMES);
    const next = firsts[k + 1];
    return {
      start: (first - lead) * perFrame,
      end: next === undefined ? frames : Math.min(frames, (next + TAIL_FRAMES) * perFrame),
      skip: lead,
      keep: next === undefined ? null : next - first,
    };
  });
}

// The piece's share of the stream, from its samples read a slice at a time,
// cut at frame bounds as the encoder writes it; a failure when its frames
// are not the ones the plan counts on. `onFed` hears how many input frames
// went in.
export async function encodeMp3Piece(
  library: Mp3EncoderLibrary,
  samples: Blob,
  channels: number,
  sampleRate: number,
  piece: Pick<Mp3Piece, 'skip' | 'keep'>,
  onFed?: (frames: number) => void,
): Promise<Blob> {
  const output = new Mp3Output();
  const whole = piece.skip === 0 && piece.keep === null;
  const window = whole ? null : new Mp3FrameWindow(output, sampleRate, piece.skip, piece.keep);
  const feeder = new BlockFeeder(new library.Mp3Encoder(channels, sampleRate, KBPS), channels, window ?? output);
  let fed = 0;
  for await (const slice of readPcmSlices(samples, channels, FRAMES_PER_READ)) {
    for (let frame = 0; frame < feeder.frames(slice);) {
      frame = feeder.feed(slice, frame);
      onFed?.(fed + frame);
    }
    fed += feeder.frames(slice);
  }
  feeder.finish();
  window?.end();
  return output.blob();
}
