// The frames of a layer III stream as the encoder writes it: no tag, one
// frame after another.

const BITRATES_V1 = [0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320];
const BITRATES_V2 = [0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160];
// By the header's version bits: 2.5, reserved, 2, 1.
const RATES = [[11_025, 12_000, 8000], null, [22_050, 24_000, 16_000], [44_100, 48_000, 32_000]];

export interface Mp3Frames {
  // Where each frame starts, then where the last one ends.
  offsets: number[];
  sampleRate: number;
  samplesPerFrame: number;
}

// Nothing when the bytes are not whole layer III frames of one rate.
export function readMp3Frames(bytes: Uint8Array): Mp3Frames | null {
  const offsets: number[] = [];
  let sampleRate = 0;
  let at = 0;
  while (at < bytes.length) {
    if (at + 4 > bytes.length || bytes[at] !== 0xff || (bytes[at + 1] & 0xe6) !== 0xe2) return null;
    const version = (bytes[at + 1] >> 3) & 3;
    const rate = RATES[version]?.[(bytes[at + 2] >> 2) & 3];
    const kbps = (version === 3 ? BITRATES_V1 : BITRATES_V2)[bytes[at + 2] >> 4];
    if (!rate || !kbps || (sampleRate !== 0 && rate !== sampleRate)) return null;
    sampleRate = rate;
    offsets.push(at);
    at += Math.floor(((version === 3 ? 144 : 72) * kbps * 1000) / rate) + ((bytes[at + 2] >> 1) & 1);
  }
  if (at !== bytes.length || offsets.length === 0) return null;
  offsets.push(at);
  return { offsets, sampleRate, samplesPerFrame: sampleRate >= 32_000 ? 1152 : 576 };
}
