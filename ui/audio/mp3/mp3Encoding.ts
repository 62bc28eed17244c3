// What the page's thread and the workers share of feeding the encoder.

import type { Mp3Encoder } from './mp3EncoderLoader';

export const KBPS = 128;
export const FRAMES_PER_CALL = 1152;

// Encoder output, copied out of the encoder's own buffer into large pieces.
export class Mp3Output {
  private readonly pieces: Uint8Array<ArrayBuffer>[] = [];
  private current = new Uint8Array(1 << 20);
  private used = 0;
  private total = 0;

  get size(): number {
    return this.total;
  }

  add(bytes: Int8Array | Uint8Array) {
    if (bytes.length === 0) return;
    if (this.used + bytes.length > this.current.length) this.seal(bytes.length);
    this.current.set(bytes, this.used);
    this.used += bytes.length;
    this.total += bytes.length;
  }

  takePieces(): Uint8Array<ArrayBuffer>[] {
    if (this.used > 0) this.pieces.push(this.current.subarray(0, this.used));
    this.used = 0;
    return this.pieces.splice(0);
  }

  private seal(next: number) {
    if (this.used > 0) this.pieces.push(this.current.subarray(0, this.used));
    this.current = new Uint8Array(Math.max(1 << 20, next));
    this.used = 0;
  }
}

// Input read a slice at a time: whole calls of the encoder, so that the
// blocks are the ones one pass over the whole input would feed.
export const FRAMES_PER_READ = 256 * FRAMES_PER_CALL;

// Feeds interleaved frames to one encoder a call at a time; stereo is split
// into reused left and right blocks.
export class BlockFeeder {
  private readonly left = new Int16Array(FRAMES_PER_CALL);
  private readonly right = new Int16Array(FRAMES_PER_CALL);

  constructor(
    private readonly encoder: Mp3Encoder,
    private readonly channels: number,
    private readonly output: Mp3Output,
  ) {}

  frames(samples: Int16Array): number {
    return Math.floor(samples.length / this.channels);
  }

  // One call of `samples` from `frame`; gives the frame after it.
  feed(samples: Int16Array, frame: number): number {
    const count = Math.min(FRAMES_PER_CALL, this.frames(samples) - frame);
    if (this.channels === 1) {
      this.output.add(this.encoder.encodeBuffer(samples.subarray(frame, frame + count)));
    } else {
      for (let i = 0; i < count; i += 1) {
        this.left[i] = samples[2 * (frame + i)];
        this.right[i] = samples[2 * (frame + i) + 1];
      }
      this.output.add(this.encoder.encodeBuffer(this.left.subarray(0, count), this.right.subarray(0, count)));
    }
    return frame + count;
  }

  feedAll(samples: Int16Array) {
    for (let frame = 0; frame < this.frames(samples); ) frame = this.feed(samples, frame);
  }

  finish() {
    this.output.add(this.encoder.flush());
  }
}
