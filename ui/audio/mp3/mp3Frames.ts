// The frames of a layer III stream as the encoder writes it: no tag, one
// frame after another, each as long as its 4-byte header says.

const BITRATES_V1 = [0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320];
const BITRATES_V2 = [0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160];
// By the header's version bits: 2.5, reserved, 2, 1.
const RATES = [[11_025, 12_000, 8000], null, [22_050, 24_000, 16_000], [44_100, 48_000, 32_000]];

// How long the frame with this header is, when it is a layer III frame of `sampleRate`.
function frameLength(head: Uint8Array, sampleRate: number): number | null {
  if (head[0] !== 0xff || (head[1] & 0xe6) !== 0xe2) return null;
  const version = (head[1] >> 3) & 3;
  const rate = RATES[version]?.[(head[2] >> 2) & 3];
  const kbps = (version === 3 ? BITRATES_V1 : BITRATES_V2)[head[2] >> 4];
  if (rate !== sampleRate || !kbps) return null;
  return Math.floor(((version === 3 ? 144 : 72) * kbps * 1000) / rate) + ((head[2] >> 1) & 1);
}

export interface Mp3Sink {
  add(bytes: Uint8Array | Int8Array): void;
}

// Passes on, of the stream written into it as it comes, the frames from
// number `skip` on, `keep` of them (all the rest when null). `end` fails
// unless the stream was whole frames of `sampleRate`, as many as asked for.
export class Mp3FrameWindow implements Mp3Sink {
  private readonly head = new Uint8Array(4);
  private headBytes = 0;
  // Bytes of the current frame still to come after its header.
  private bodyLeft = 0;
  private broken = false;
  frames = 0;

  constructor(
    private readonly sink: Mp3Sink,
    private readonly sampleRate: number,
    private readonly skip: number,
    private readonly keep: number | null,
  ) {}

  add(bytes: Uint8Array | Int8Array) {
    const unsigned = new Uint8Array(bytes.buffer, bytes.byteOffset, bytes.length);
    for (let at = 0; at < unsigned.length && !this.broken;) {
      if (this.bodyLeft === 0) {
        while (this.headBytes < 4 && at < unsigned.length) this.head[this.headBytes++] = unsigned[at++];
        if (this.headBytes < 4) return;
        this.startFrame();
        continue;
      }
      const end = Math.min(unsigned.length, at + this.bodyLeft);
      if (this.kept()) this.sink.add(unsigned.subarray(at, end));
      this.bodyLeft -= end - at;
      at = end;
    }
  }

  end() {
    const whole = !this.broken && this.headBytes === 0 && this.bodyLeft === 0;
    if (!whole || this.frames < this.skip + (this.keep ?? 0))
      throw new Error('os quadros MP3 do trecho não se alinham');
  }

  private startFrame() {
    const length = frameLength(this.head, this.sampleRate);
    this.headBytes = 0;
    if (length === null || length <= 4) {
      this.broken = true;
      return;
    }
    this.frames += 1;
    this.bodyLeft = length - 4;
    if (this.kept()) this.sink.add(this.head);
  }

  // Whether the current frame is one to pass on.
  private kept(): boolean {
    const index = this.frames - 1;
    return index >= this.skip && (this.keep === null || index < this.skip + this.keep);
  }
}
