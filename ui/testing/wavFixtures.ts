// Hand-built RIFF files for the tests of the WAV readers: any chunk, any
// length, any format field.

export type Chunk = [id: string, body: Uint8Array, declaredLength?: number];

export function fmtBody({ audioFormat = 1, channels = 1, rate = 24_000, bits = 16 } = {}): Uint8Array {
  const view = new DataView(new ArrayBuffer(16));
  view.setUint16(0, audioFormat, true);
  view.setUint16(2, channels, true);
  view.setUint32(4, rate, true);
  view.setUint32(8, (rate * channels * bits) / 8, true);
  view.setUint16(12, (channels * bits) / 8, true);
  view.setUint16(14, bits, true);
  return new Uint8Array(view.buffer);
}

// Bodies of odd length get their pad byte unless `pad` is false.
export function riff(chunks: Chunk[], { pad = true } = {}): Uint8Array<ArrayBuffer> {
  const parts: number[] = [...'RIFF']
    .map((c) => c.charCodeAt(0))
    .concat(
      [0, 0, 0, 0],
      [...'WAVE'].map((c) => c.charCodeAt(0)),
    );
  for (const [id, body, declared = body.length] of chunks) {
    parts.push(
      ...[...id].map((c) => c.charCodeAt(0)),
      declared & 255,
      (declared >> 8) & 255,
      (declared >> 16) & 255,
      (declared >>> 24) & 255,
    );
    parts.push(...body);
    if (pad && body.length % 2 === 1) parts.push(0);
  }
  const bytes = new Uint8Array(parts);
  new DataView(bytes.buffer).setUint32(4, bytes.length - 8, true);
  return bytes;
}

export const pcmBytes = (samples: ArrayLike<number>) => new Uint8Array(Int16Array.from(samples).buffer);

export const samplesOf = (bytes: Uint8Array) =>
  Array.from(new Int16Array(bytes.buffer, bytes.byteOffset, bytes.byteLength >> 1));

export const blobOf = (bytes: Uint8Array<ArrayBuffer>) => new Blob([bytes], { type: 'audio/wav' });

export const tone = (count: number, rate = 24_000, hz = 440, amplitude = 8000) =>
  Int16Array.from({ length: count }, (_, i) => Math.round(amplitude * Math.sin((2 * Math.PI * hz * i) / rate)));
