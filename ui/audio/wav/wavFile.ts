// 16-bit PCM WAV files: a 44-byte head before the samples.

const text = (view: DataView, offset: number, value: string) => {
  for (let i = 0; i < value.length; i += 1) view.setUint8(offset + i, value.charCodeAt(i));
};

export function wavHeader(dataLength: number, sampleRate: number, channels: number): Uint8Array<ArrayBuffer> {
  const view = new DataView(new ArrayBuffer(44));
  text(view, 0, 'RIFF');
  view.setUint32(4, 36 + dataLength, true);
  text(view, 8, 'WAVE');
  text(view, 12, 'fmt ');
  view.setUint32(16, 16, true);
  view.setUint16(20, 1, true);
  view.setUint16(22, channels, true);
  view.setUint32(24, sampleRate, true);
  view.setUint32(28, sampleRate * channels * 2, true);
  view.setUint16(32, channels * 2, true);
  view.setUint16(34, 16, true);
  text(view, 36, 'data');
  view.setUint32(40, dataLength, true);
  return new Uint8Array(view.buffer);
}

// The bytes are taken as they are; data of odd length gets no pad byte.
export function writeWavFromPcm(bytes: Uint8Array, sampleRate: number, channels: number): Blob {
  return new Blob([wavHeader(bytes.byteLength, sampleRate, channels), bytes as Uint8Array<ArrayBuffer>], {
    type: 'audio/wav',
  });
}

// The length in seconds of the WAV whose first bytes are `head` and whose
// whole size is `totalBytes`, read from its chunks: no decoder, no media
// element. A data chunk that claims more than the file holds counts what is
// there. Null when the head is not a WAV's.
export function wavDurationSeconds(head: ArrayBuffer, totalBytes: number): number | null {
  const view = new DataView(head);
  const tag = (at: number) => String.fromCharCode(...new Uint8Array(head, at, 4));
  if (head.byteLength < 12 || tag(0) !== 'RIFF' || tag(8) !== 'WAVE') return null;
  let byteRate = 0;
  for (let at = 12; at + 8 <= head.byteLength;) {
    const size = view.getUint32(at + 4, true);
    if (tag(at) === 'fmt ' && at + 20 <= head.byteLength) byteRate = view.getUint32(at + 16, true);
    if (tag(at) === 'data') return byteRate > 0 ? Math.min(size, Math.max(0, totalBytes - at - 8)) / byteRate : null;
    at += 8 + size + (size % 2);
  }
  return null;
}

// How many bytes of a WAV are read to find its length.
export const WAV_HEAD_BYTES = 4096;
