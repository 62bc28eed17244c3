// What the page's thread and the workers share of feeding the encoder.

import type { Mp3Encoder } from './mp3EncoderLoader';
import type { Mp3Sink } from './mp3Frames';

export const KBPS = 128;
export const FRAMES_PER_CALL = 1152;

// Encoder output, copied out of the encoder's own buffer into blobs of a
// megabyte: the page's process then holds little of even hours of MP3.
export class Mp3Output implements Mp3Sink {
  private readonly blobs: Blob[] = [];
  private readonly chunk = new Uint8Array(1 << 20);
  private used = 0;
  private total = 0;

  get size(): number {
    return this.total;
  }

  add(bytes: Uint8Array | Int8Array) {
    for (let at = 0; at < bytes.length;) {
      const take = Math.min(bytes.length - at, this.chunk.length - this.used);
      this.chunk.set(take === bytes.length ? bytes : bytes.subarray(at, at + take), this.used);
      this.used += take;
      this.total += take;
      at += take;
      if (this.used === this.chunk.length) this.seal();
    }
  }

  blob(type = ''): Blob {
    this.seal();
    return new Blob(this.blobs, { type });
  }

  // A blob copies its bytes, so the chunk is free for the next ones.
  private seal() {
    if (this.used === 0) return;
    this.blobs.push(new Blob([this.chunk.subarray(0, this.used)]));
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
    private readonly output: Mp3Sink,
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
    for (let frame = 0; frame < this.frames(samples);) frame = this.feed(samples, frame);
  }

  finish() {
    this.output.add(this.encoder.flush());
  }
}
