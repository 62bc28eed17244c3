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

// Feeds interleaved frames to one encoder a call at a time; stereo is split
// into reused left and right blocks.
export class BlockFeeder {
  private readonly left = new Int16Array(FRAMES_PER_CALL);
  private readonly right = new Int16Array(FRAMES_PER_CALL);

  constructor(
    private readonly encoder: Mp3Encoder,
    private readonly samples: Int16Array,
    private readonly channels: number,
    private readonly output: Mp3Output,
  ) {}

  get frames(): number {
    return Math.floor(this.samples.length / this.channels);
  }

  // One call from `frame`; gives the frame after it.
  feed(frame: number): number {
    const count = Math.min(FRAMES_PER_CALL, this.frames - frame);
    if (this.channels === 1) {
      this.output.add(this.encoder.encodeBuffer(this.samples.subarray(frame, frame + count)));
    } else {
      for (let i = 0; i < count; i += 1) {
        this.left[i] = this.samples[2 * (frame + i)];
        this.right[i] = this.samples[2 * (frame + i) + 1];
      }
      this.output.add(this.encoder.encodeBuffer(this.left.subarray(0, count), this.right.subarray(0, count)));
    }
    return frame + count;
  }

  finish() {
    this.output.add(this.encoder.flush());
  }
}
